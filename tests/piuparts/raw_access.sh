# shellcheck shell=sh
# Sourced by the checks that run in piuparts' chroot: how the installed command stands, and who can
# start it with which capabilities.
command=/usr/bin/mibrek

# state: owner, group and mode of the command, its capability, and its dpkg-statoverride.
state() {
	if [ -e $command ]; then
		echo "$(stat -c '%U:%G %a' $command) [$(getcap $command | cut -d' ' -f2-)]" \
			"[$(dpkg-statoverride --list $command || true)]"
	else
		echo "absent [$(dpkg-statoverride --list $command || true)]"
	fi
}

# expect DESCRIPTION WANT GOT: prints ok, or fails the check.
expect() {
	if [ "$3" != "$2" ]; then
		echo "FAIL: $1: $3, not $2"
		exit 1
	fi
	echo "ok: $1: $3"
}

# as_user USER COMMAND [ARGUMENT...]: COMMAND started by a shell that runs as USER, with USER's
# groups, so that the kernel judges USER's right to run it, as when USER types it. (setpriv keeps
# root's capabilities until its own exec, so a file that it starts itself would start for anybody.)
# It takes the place of the shell that calls it: call it in a subshell, or in the background.
as_user() {
	user=$1
	shift
	exec setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups sh -c 'exec "$@"' sh "$@"
}

# started USER: how the command runs when USER's shell starts it: "rawio" (with CAP_SYS_RAWIO, its
# effective capabilities), "none" (with none), or other effective capabilities in hex. It is caught
# asleep in its first write, the usage, to a pipe that is full already; the clock bounds the wait.
started() {
	fifo=${AUTOPKGTEST_TMP:-/tmp}/mibrek.fifo
	rm -f "$fifo" && mkfifo "$fifo"
	exec 3<>"$fifo"
	dd if=/dev/zero of="$fifo" bs=4096 oflag=nonblock 2>/dev/null || true
	as_user "$1" $command >/dev/null 2>&3 &
	pid=$!
	if timeout 10 sh -c 'until grep -q "^Name:.mibrek$" /proc/$1/status && grep -q "^State:.S" /proc/$1/status
		do kill -0 $1 && sleep 0.05 || exit 1; done 2>/dev/null' - $pid; then
		capabilities=$(sed -n 's/^CapEff:.0*//p' /proc/$pid/status)
		case $capabilities in
		20000) echo rawio ;;
		"") echo none ;;
		*) echo "$capabilities" ;;
		esac
	else
		echo "not seen running"
	fi
	{ kill $pid && wait $pid; } 2>/dev/null || true
	exec 3>&-
	rm "$fifo"
}

# start_status USER: the status that a shell of USER's gets from starting the command, which runs
# to its usage (1) unless USER may not start it (126).
start_status() {
	status=0
	(as_user "$1" $command 2>/dev/null) || status=$?
	echo $status
}

# start USER: the status of a start of USER's that failed, or how the command runs (started).
start() {
	status=$(start_status "$1")
	if [ "$status" = 1 ]; then
		started "$1"
	else
		echo "$status"
	fi
}
