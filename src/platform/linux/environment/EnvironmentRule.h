// The environment is written only while no other thread runs: before the first thread starts,
// or after every thread started so far has been joined.
//
// Another thread may read it at any time: fontconfig and Pango on the font threads, xcb_connect
// (XAUTHORITY, HOME) on a display probe, GLib on the threads of a launch (g_get_environ). A write
// beside such a read can free what the read walks. So every write of the start (main's refusal
// of an autolaunched session bus, StartupVariable, the refusal of a silent session bus,
// NO_AT_BRIDGE) comes in this order:
//
// 1. before the first thread: the variables whose values are known from the start, the session
//    bus's refusal and NO_AT_BRIDGE as far as they can be known without a display; and the
//    startup notification's token (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN) and the caller's
//    GDK_BACKEND, read and taken out, so that GDK finds nothing left to unset inside gtk_init.
//    The token goes to GDK through its API once the display is open; the backend chosen is
//    given by gdk_set_allowed_backends alone;
// 2. after the display probe, NO_AT_BRIDGE again where the display names the accessibility bus,
//    only when every probing thread has been joined: a probe left behind on a display that does
//    not answer may still read the environment, and then nothing more is written;
// 3. nothing from the start of the font threads on.
//
// Nothing is put back afterwards: the programs the presenter starts get the variables as they
// were found (FoundEnvironment.h) in the environment made for them.
#pragma once
