// The page's side of the web host and front-end: the functions that host_web.cpp, start_web.cpp
// and frontends/web/web_front_end.cpp declare extern "C", each handed on to the page object
// that the page gives every instance it starts (Module.page, in page.js). The sleeps give the
// browser its thread back: Asyncify unwinds the program's stack and rewinds it when they wake.
mergeInto(LibraryManager.library, {
  page_write: function (descriptor, text, size) {
    Module['page'].write(descriptor, UTF8ToString(text, size));
  },

  page_keep_picture: function (rgb, width, height) {
    Module['page'].keepPicture(HEAPU8.slice(rgb, rgb + width * height * 3), width, height);
  },

  page_open: function (scale) {
    Module['page'].open(['nearest', 'sharp', 'smooth'][scale]);
  },

  page_enter_graphics: function (width, height) {
    Module['page'].enterGraphics(width, height);
  },

  page_leave_graphics: function () {
    Module['page'].leaveGraphics();
  },

  page_show: function (rgba, width, height, rectangles, count) {
    const changed = [];
    for (let i = 0; i < count; ++i) {
      const at = (rectangles >> 2) + i * 4;
      changed.push([HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]]);
    }
    Module['page'].show(HEAPU8.buffer, rgba, width, height, changed);
  },

  page_take_key: function (code, key, capacity) {
    const event = Module['page'].takeKey();
    if (!event) {
      return 0;
    }
    stringToUTF8(event.code, code, capacity);
    stringToUTF8(event.key, key, capacity);
    return event.modifiers + 1;
  },

  page_hidden: function () {
    return document.hidden ? 1 : 0;
  },

  page_wait_for_frame__deps: ['$callUserCallback'],
  page_wait_for_frame: function (notBefore) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].waitForFrame(notBefore, function (came) {
        callUserCallback(function () {
          wakeUp(came ? 1 : 0);
        });
      });
    });
  },

  page_frame_milliseconds: function () {
    return Module['page'].frameTime();
  },

  page_wait_for_key__deps: ['$callUserCallback'],
  page_wait_for_key: function () {
    Asyncify.handleSleep(function (wakeUp) {
      Module['page'].waitForKey(function () {
        callUserCallback(wakeUp);
      });
    });
  },

  page_beep: function () {
    Module['page'].beep();
  },
});
