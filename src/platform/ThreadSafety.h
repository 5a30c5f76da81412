// What a lock guards, said so that clang's thread-safety analysis (-Wthread-safety) checks every
// use. Under other compilers the annotations are nothing.
#pragma once

#if defined(__clang__)
#define KESTROVA_THREAD_ANNOTATION(attribute) __attribute__((attribute))
#else
#define KESTROVA_THREAD_ANNOTATION(attribute)
#endif

// A type whose objects are locks.
#define CAPABILITY(name) KESTROVA_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock while they live.
#define SCOPED_CAPABILITY KESTROVA_THREAD_ANNOTATION(scoped_lockable)
// A member read or written only with the lock held.
#define GUARDED_BY(lock) KESTROVA_THREAD_ANNOTATION(guarded_by(lock))
// A function called only with the lock held.
#define REQUIRES(...) KESTROVA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function that takes the lock and returns with it held.
#define ACQUIRE(...) KESTROVA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// A function that lets the lock go.
#define RELEASE(...) KESTROVA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function called only without the lock held (it takes the lock itself).
#define EXCLUDES(...) KESTROVA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
