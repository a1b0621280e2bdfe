#pragma once

// For the main file of a test binary only: it defines the function ThreadSanitizer asks.
//
// Qt's raster painter fills large areas on Qt's global thread pool, whose locks ThreadSanitizer
// cannot see (Qt is not instrumented). It would report the pixels the pool's threads write, and
// the pool's own jobs and queues that Qt Core allocates, grows and frees around those locks, as
// races. Qt Core's own calls to the allocator and to memcpy are therefore left unchecked; every
// access our code makes, and every lock it takes, still is.
//
// GLib and GIO, which libsecret (the Secret Service client under QtKeychain) runs on, and
// libxcb, on whose connection Qt's X platform reads events in a thread of its own, are not built
// for the sanitizer either: their threads share data under their own locks, which it cannot see.
extern "C" const char *__tsan_default_suppressions() {
  return "race:libQt6Gui.so\n"
         "called_from_lib:libQt6Core.so.6\n"
         "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libxcb.so\n";
}
