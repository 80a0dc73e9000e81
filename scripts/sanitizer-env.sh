# Sourced by the sanitizer, fuzz and soak runs: how the sanitizers report.
# A report ends the process with status 86, which no program of ours uses.
here_sanitizer=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:allow_user_segv_handler=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
export LSAN_OPTIONS="exitcode=86:suppressions=$here_sanitizer/lsan.supp:print_suppressions=0"
unset here_sanitizer
# SDL draws through OpenGL by default (and probes it for the window's framebuffer),
# which loads Mesa's DRI driver. That driver leaks a block while it starts and is
# unloaded before the leak check, so the report names no module that a suppression
# could match ("<unknown module>", found to be swrast_dri.so by its address). Under
# the sanitizers the window is drawn by SDL's software renderer without OpenGL; the
# front end's own code is the same either way.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
