#!/usr/bin/env bash
# Keys typed while GLYFDESK asks the terminal what it shows reach the program where
# the system refuses to hand bytes back to a terminal (TIOCSTI): GLYFDESK runs as a
# user of its own (a throw-away one, when this runs as root) on a pseudo-terminal
# that is not its controlling terminal. A small harness plays the terminal: two Down
# keys typed at once while the start waits for the answers move the highlight two
# places; keys typed before late answers and among them arrive too, and the late
# answers still turn the picture on.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tools /usr/bin/python3

WORK=$(mktemp -d)
user=""
cleanup() {
  [ -z "$user" ] || userdel "$user" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
chmod 755 "$WORK"
data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src/fontdata" && pwd)"
# The program is copied where the other user may run it (the build tree may be
# private); the kitty pictures need no module of its own.
cp "$GLYFDESK_BIN" "$WORK/glyfdesk"

if [ "$(id -u)" -eq 0 ]; then
  user="glyft$$"
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
    { echo "FAIL: useradd could not make a user"; exit 1; }
fi

cat > "$WORK/terminal.py" <<'PY'
# usage: terminal.py PROGRAM USER FOLDER -- plays the terminal for each case.
import fcntl, os, pwd, select, signal, struct, subprocess, sys, termios, time

program, user, folder = sys.argv[1:4]

def spawn(argv, cwd, env):
    """argv on a fresh pseudo-terminal in a session of its own, which has no
    controlling terminal (the terminal's descriptors are inherited, not opened)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    options = dict(stdin=slave, stdout=slave, stderr=slave, cwd=cwd, env=env, start_new_session=True)
    if user:
        options.update(user=user, group=pwd.getpwnam(user).pw_gid, extra_groups=[])
    child = subprocess.Popen(argv, **options)
    os.close(slave)
    return master, child

def read_all(master, seconds):
    out = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            out += data
    return out

# Is TIOCSTI refused to such a process? Else the case shows nothing.
master, check = spawn([sys.executable, "-c",
                       "import fcntl, termios; fcntl.ioctl(0, termios.TIOCSTI, b'\\0')"], folder, {})
check.wait()
read_all(master, 0.1)
os.close(master)
if check.returncode == 0:
    print("SKIP: TIOCSTI is not refused here, so the case would show nothing")
    sys.exit(77)

KITTY = b"\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;22c"
# name, then (milliseconds after the question, bytes typed), the file the highlight
# ends on, whether a kitty picture must show
cases = [
    ("two Downs at once, then the answers", [(0, b"\x1b[B\x1b[B"), (0, b"\x1b[?1;2c")], "F8.FNT", False),
    ("a Down, a Down after the start, an Up among late answers",
     [(0, b"\x1b[B"), (250, b"\x1bOB"), (500, KITTY[:12] + b"\x1bOA" + KITTY[12:])], "F14.FNT", True),
]
failures = 0
for name, typed, file, picture in cases:
    env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin",
           "GLYFDESK_GRAPHICS": "auto", "GLYFDESK_DUMP": os.path.join(folder, "dump.txt")}
    if os.path.exists(env["GLYFDESK_DUMP"]):
        os.remove(env["GLYFDESK_DUMP"])
    master, child = spawn([program], os.path.join(folder, "fonts"), env)
    out = b""
    while b"\x1b[c" not in out and child.poll() is None:
        out += read_all(master, 0.01)
    asked = time.monotonic()
    for at, data in typed:
        time.sleep(max(0, asked + at / 1000 - time.monotonic()))
        os.write(master, data)
    out += read_all(master, 2)
    child.send_signal(signal.SIGTERM)
    out += read_all(master, 1)
    child.wait()
    os.close(master)
    try:
        dump = open(env["GLYFDESK_DUMP"]).read()
    except OSError:
        dump = ""
    if child.returncode != 143:
        print(f"FAIL: {name}: exit status {child.returncode}")
        failures += 1
    if f"File name   : {file}" not in dump:
        print(f"FAIL: {name}: the highlight is not on {file}")
        failures += 1
    if (b"\x1b_Ga=T" in out) != picture:
        print(f"FAIL: {name}: " + ("no picture after the late answers" if picture else "a picture"))
        failures += 1
sys.exit(1 if failures else 0)
PY

mkdir "$WORK/fonts"
cp "$data/builtin-8x14.bin" "$WORK/fonts/F14.FNT"
head -c 2048 "$data/builtin-8x16.bin" > "$WORK/fonts/F8.FNT"
[ -n "$user" ] && chown -R "$user:" "$WORK/fonts" && chown "$user:" "$WORK"
/usr/bin/python3 "$WORK/terminal.py" "$WORK/glyfdesk" "$user" "$WORK"
rc=$?
[ "$rc" = 0 ] && echo "keys typed while the terminal is asked: all cases passed"
exit "$rc"
