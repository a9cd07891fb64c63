// Runtime helpers the browser build needs from Emscripten's own JavaScript
// library: SDL's WebAudio code calls autoResumeAudioContext and dynCall (the
// toolchain's SDL port would list them; this SDL is built from Debian's source).
mergeInto(LibraryManager.library, {
  bw_runtime_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  bw_runtime_helpers: function () {},
});
