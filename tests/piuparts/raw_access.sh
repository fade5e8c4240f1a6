# shellcheck shell=sh
# Sourced by the checks that run in piuparts' chroot: how the installed command stands, and who can
# start it with which capabilities.
command=/usr/bin/mibrek

# state: owner, group and mode of the command, its capability, and its dpkg-statoverride.
state() {
	echo "$(stat -c '%U:%G %a' $command) [$(getcap $command | cut -d' ' -f2-)]" \
		"[$(dpkg-statoverride --list $command || true)]"
}

# expect DESCRIPTION WANT GOT: prints ok, or fails the check.
expect() {
	if [ "$3" != "$2" ]; then
		echo "FAIL: $1: $3, not $2"
		exit 1
	fi
	echo "ok: $1: $3"
}

# capabilities USER: the effective capabilities (CapEff) that the command holds when USER starts it
# with USER's groups. The command is caught asleep in its first write, the usage, to a pipe that is
# full already; the clock bounds the wait.
capabilities() {
	fifo=${AUTOPKGTEST_TMP:-/tmp}/mibrek.fifo
	rm -f "$fifo" && mkfifo "$fifo"
	exec 3<>"$fifo"
	dd if=/dev/zero of="$fifo" bs=4096 oflag=nonblock 2>/dev/null || true
	setpriv --reuid="$1" --regid="$(id -g "$1")" --init-groups $command >/dev/null 2>&3 &
	if timeout 10 sh -c 'until grep -q "^Name:.mibrek" /proc/$1/status && grep -q "^State:.S" /proc/$1/status
		do kill -0 $1 && sleep 0.05 || exit 1; done 2>/dev/null' - $!; then
		sed -n 's/^CapEff:.0*//p' /proc/$!/status
	else
		echo "not seen running"
	fi
	kill $! 2>/dev/null && wait $! || true
	exec 3>&-
	rm "$fifo"
}

# start_status USER: the status that a shell of USER's, with USER's own group alone (as CUPS runs
# its filters as user lp), gets from starting the command.
start_status() {
	status=0
	setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups sh -c "$command 2>/dev/null" || status=$?
	echo $status
}
