// The environment is written only before the first thread starts.
//
// Another thread may read it at any time: fontconfig and Pango on the font threads, xcb_connect
// (XAUTHORITY, HOME) on a display probe left waiting for a server that does not answer, GLib on
// the threads of a launch (g_get_environ). A write beside such a read can free what the read
// walks. So the start does every write of its own (StartupVariable, the session bus's refusal,
// NO_AT_BRIDGE) while this thread runs alone:
//
// - before the first thread, the variables whose values are known from the start, and the
//   startup notification's token (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN) and the caller's
//   GDK_BACKEND, read and taken out, so that GDK finds nothing to unset inside gtk_init: the
//   token is handed to GDK through its API once the display is open, and the backend chosen is
//   given by gdk_set_allowed_backends;
// - after the display probe only once its threads have all been joined: a probe left behind on
//   a display that does not answer may still read the environment, and then nothing is written
//   after it;
// - never again once the font threads start.
//
// Nothing is put back afterwards: the programs the presenter starts get the variables back as
// they were found (rememberFoundVariable) in the environment made for them.
#pragma once
