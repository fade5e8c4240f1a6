# shellcheck shell=bash
# The emulated PC, driven from a bash script: boot it, run commands in it as root, read what they
# printed and what its two printer ports received, stop it. Sourced:
#
#	. emulated_pc/driver.sh
#	pc_start WORK [--kernel RELEASE/ARCH] [--tree DIR]... [--modules MODULES] [--user NAME[:GROUP,...]]...
#		[--append PARAMETERS] [--room MB]
#	succeed COMMAND		runs COMMAND; prints its standard output; fails unless it ends with 0
#	fail COMMAND		the same, but fails if it ends with 0
#	pc_run COMMAND		runs COMMAND; its standard output and error become ours, its status ours
#	pc_stop			stops the PC; fails if it had to be ended
#	pc_discard		removes the PC's disk and what it was made from, once it is stopped
#
# The PC: QEMU (software emulation) with Debian's standard kernel of a release and architecture
# (--kernel: bookworm/amd64, the default, trixie/amd64 or bookworm/i386, which boots a 32-bit PC
# with a 32-bit busybox; cached in $PC_CACHE, by default WORK/../cache), one CPU, an NVMe disk
# made from its root (with --room MB to spare for what commands write outside /tmp, 64 by
# default), a serial console written to
# WORK/console.log, and LPT1 (0x378) and LPT2 (0x278), which print to WORK/lpt1 and WORK/lpt2. The
# root holds busybox, the kernel modules asked for (loaded at boot, and at hand for modprobe and
# rmmod), users root, lp and nobody and any added with --user, Debian's static groups (lp is 7) and
# any other group that --user names (a system group, numbered down from 999, as addgroup does), device
# nodes as Debian's udev makes them, and the files of the trees given, hard-linked. Commands reach
# the PC's second serial port through two FIFOs; each runs as root in a shell of its own, in /tmp
# (a tmpfs), exactly once, with output of its own: a command that the PC got garbled runs nothing
# and stops the script, as does one that takes longer than PC_TIMEOUT seconds (default 900) or an
# answer out of step; one that the PC could not start ends the (sub)shell that sent it.

pc_here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
# mke2fs and debugfs are where Debian puts them, which a user's PATH doesn't name.
[[ :$PATH: == *:/usr/sbin:* ]] || PATH=$PATH:/usr/sbin:/sbin

pc_start() {
	local work=$1 kernel=bookworm/amd64 trees=() modules='' users=() append='' room=64
	shift
	while [ $# -gt 0 ]; do
		case $1 in
		--kernel) kernel=$2 ;;
		--tree) trees+=("$(realpath "$2")") ;;
		--modules) modules=$2 ;;
		--user) users+=("$2") ;;
		--append) append=$2 ;;
		--room) room=$2 ;;
		*) echo "pc_start: unknown option $1" >&2; return 2 ;;
		esac
		shift 2
	done
	mkdir -p "$work"
	pc_work=$(realpath "$work")
	local cache=${PC_CACHE:-$pc_work/../cache} kernel_dir version busybox=/bin/busybox qemu=qemu-system-x86_64
	kernel_dir=$("$pc_here/kernel" "$cache" "${kernel%/*}" "${kernel#*/}") || return
	version=$(ls "$kernel_dir/lib/modules")
	if [ "${kernel#*/}" = i386 ]; then
		busybox=$("$pc_here/packages" "$cache/busybox_i386" bookworm i386 busybox-static)/bin/busybox || return
		qemu=qemu-system-i386
	fi

	# The initramfs: busybox, the disk's drivers (with the checksums that NVMe and ext4 ask the
	# crypto layer for) and a first init that mounts the disk and hands over to its /init.
	local initramfs=$pc_work/initramfs
	rm -rf "$initramfs"
	mkdir -p "$initramfs"/{bin,sbin,dev,proc}
	cp "$busybox" "$initramfs/bin/busybox"
	ln -s ../bin/busybox "$initramfs/sbin/modprobe"
	pc_copy_modules "$kernel_dir" "$version" "$initramfs" \
		crc32c_generic crct10dif_generic crc64_rocksoft_generic nvme ext4 || return
	cp "$pc_here/initramfs_init" "$initramfs/init"
	(cd "$initramfs" && find . | LC_ALL=C sort | busybox cpio -o -H newc 2>/dev/null) >"$pc_work/initramfs.cpio"

	# The root. Busybox alone is in /bin; files that a tree may hold are replaced, not written
	# through, so that its hard links stay untouched.
	local root=$pc_work/root tree
	rm -rf "$root"
	mkdir -p "$root"
	for tree in "${trees[@]}"; do
		cp -al "$tree"/. "$root"/
	done
	[ ! -e "$root/bin" ] || { echo "pc_start: an added tree holds /bin, which is busybox's" >&2; return 1; }
	mkdir -p "$root"/{bin,sbin,dev,proc,sys,tmp,etc,root}
	cp "$busybox" "$root/bin/busybox"
	rm -f "$root/sbin/modprobe"
	ln -s ../bin/busybox "$root/sbin/modprobe"
	# shellcheck disable=SC2086
	[ -z "$modules" ] || pc_copy_modules "$kernel_dir" "$version" "$root" $modules || return
	printf '%s\n' $modules >"$root/etc/modules"
	# As Debian's udev has them: the parallel ports' devices are group lp's, and every user may use
	# the null, zero, full and random devices and the terminals (mdev leaves others root's, 0660).
	printf '%s\n' 'parport[0-9]+ root:lp 0660' '(null|zero|full|random|urandom|tty|ptmx) root:root 0666' \
		>"$root/etc/mdev.conf"
	rm -f "$root"/etc/{passwd,group}
	printf '%s\n' root:x:0:0:root:/root:/bin/sh lp:x:7:7:lp:/var/spool/lpd:/usr/sbin/nologin \
		nobody:x:65534:65534:nobody:/nonexistent:/bin/sh >"$root/etc/passwd"
	printf 'root:x:0:\nlp:x:7:\nusers:x:100:\nnogroup:x:65534:\n' >"$root/etc/group"
	local user name groups uid=1000 group system_gid=999
	for user in "${users[@]}"; do
		name=${user%%:*} groups=
		[[ $user != *:* ]] || groups=${user#*:}
		echo "$name:x:$uid:$uid:$name:/tmp:/bin/sh" >>"$root/etc/passwd"
		echo "$name:x:$uid:" >>"$root/etc/group"
		for group in ${groups//,/ }; do
			if ! grep -q "^$group:" "$root/etc/group"; then
				echo "$group:x:$system_gid:" >>"$root/etc/group"
				system_gid=$((system_gid - 1))
			fi
			sed -i -e "s/^\($group:x:[0-9]*:.\+\)$/\1,$name/" -e "s/^\($group:x:[0-9]*:\)$/\1$name/" "$root/etc/group"
		done
		uid=$((uid + 1))
	done
	cp "$pc_here/init" "$root/init"

	# The disk: the root's size and room to spare for what commands write outside /tmp.
	local image=$pc_work/root.img size
	size=$(($(du -sm "$root" | cut -f1) * 5 / 4 + room))
	rm -f "$image"
	truncate -s "${size}M" "$image"
	if [ "$(id -u)" -eq 0 ]; then
		mke2fs -q -t ext4 -d "$root" "$image" || return
	else
		# A user's copies are the user's, whose number a user of the PC may have: they go on the
		# disk as root's, as a package's files and busybox are.
		fakeroot -- sh -c 'chown -R 0:0 "$1" && mke2fs -q -t ext4 -d "$1" "$2"' sh "$root" "$image" || return
	fi

	: >"$pc_work/lpt1"
	: >"$pc_work/lpt2"
	rm -f "$pc_work"/agent.{in,out}
	mkfifo "$pc_work/agent.in" "$pc_work/agent.out"
	# The guest reboots when stopped; -no-reboot turns that into the end of QEMU. The disk is the
	# PC's alone and made anew at each start, so QEMU skips its flushes (cache=unsafe): what the
	# guest wrote is in the image file once QEMU has ended all the same.
	"$qemu" -machine pc -m 1536M -smp 1 -nodefaults -no-reboot \
		-display none -monitor none -serial "file:$pc_work/console.log" -serial "pipe:$pc_work/agent" \
		-parallel "file:$pc_work/lpt1" -parallel "file:$pc_work/lpt2" \
		-drive "file=$image,if=none,id=root,format=raw,cache=unsafe" -device nvme,drive=root,serial=disk \
		-kernel "$kernel_dir"/boot/vmlinuz-* -initrd "$pc_work/initramfs.cpio" \
		-append "console=ttyS0 quiet panic=-1 $append" </dev/null &
	pc_qemu=$!
	echo 0 >"$pc_work/number"
	trap pc_kill EXIT
	exec {pc_to}>"$pc_work/agent.in" {pc_from}<"$pc_work/agent.out"
	local line
	if ! read -r -t 300 -u "$pc_from" line || [ "$line" != ready ]; then
		echo "pc_start: the PC did not come up; its console:" >&2
		cat "$pc_work/console.log" >&2
		pc_kill
		return 1
	fi
}

# pc_copy_modules KERNEL_DIR VERSION ROOT MODULE...: the modules and all they depend on, with
# their modules.dep.
pc_copy_modules() {
	local kernel_dir=$1 version=$2 root=$3 module file dep
	local modules_dir=$kernel_dir/lib/modules/$version
	shift 3
	for module; do
		file=$(awk -F: -v name="/${module//_/[-_]}.ko" '$1 ~ name "$" { print $1 }' "$modules_dir/modules.dep")
		if [ -z "$file" ]; then
			# A release may build it into the kernel.
			grep -q "/${module//_/[-_]}\.ko\$" "$modules_dir/modules.builtin" 2>/dev/null && continue
			echo "pc_start: no kernel module $module" >&2
			return 1
		fi
		for dep in $file $(awk -F': ' -v file="$file" '$1 == file { print $2 }' "$modules_dir/modules.dep"); do
			install -D -m 0644 "$modules_dir/$dep" "$root/lib/modules/$version/$dep"
		done
	done
	busybox depmod -b "$root" "$version"
}

pc_run() {
	local line word status number out err
	pc_send "$1"
	if ! read -r -t "${PC_TIMEOUT:-900}" -u "$pc_from" line ||
		! read -r -t 60 -u "$pc_from" out || ! read -r -t 60 -u "$pc_from" err; then
		pc_broken "no answer from the PC" "$1"
	fi
	read -r word status number <<<"$line"
	if [ "$word" != status ] || ! [[ $status =~ ^[0-9]+$ ]]; then
		pc_broken "the PC answered \"$line\"" "$1"
	elif [ "$number" != "$pc_number" ]; then
		pc_broken "the PC answered command $number, not $pc_number" "$1"
	elif [ "$status" -eq 256 ]; then
		pc_broken "the PC got the command garbled and ran nothing of it" "$1"
	elif [ "$status" -eq 257 ]; then
		# The channel is in step: the PC stays up, and whatever checks the command fails.
		printf '%s' "$err" | base64 -d >&2
		echo "pc_run: the PC could not start the command, and ran nothing of it: $1" >&2
		exit 1
	elif [ "$status" -gt 257 ]; then
		pc_broken "the PC answered \"$line\"" "$1"
	fi
	printf '%s' "$out" | base64 -d
	printf '%s' "$err" | base64 -d >&2
	return "$status"
}

# pc_send COMMAND: sends COMMAND as one line, in one write: its number, which the answer repeats,
# the md5sum of the script, which the PC checks before it runs anything, and the script's base64.
pc_send() {
	# Counted in a file: pc_run runs in subshells ($(pc_run ...), a check's body), which keep no
	# variable of theirs.
	pc_number=$(($(cat "$pc_work/number") + 1))
	echo "$pc_number" >"$pc_work/number"
	printf '%s %s %s\n' "$pc_number" "$(printf '%s' "$1" | md5sum | cut -d' ' -f1)" \
		"$(printf '%s' "$1" | base64 -w 0)" >&"$pc_to"
}

# pc_broken WHAT COMMAND: the channel to the PC failed; the script stops, with the PC's console.
pc_broken() {
	echo "pc_run: $1 over its channel ($pc_work/agent.in, agent.out), to: $2" >&2
	echo "pc_run: its console:" >&2
	cat "$pc_work/console.log" >&2
	pc_kill
	exit 1
}

succeed() {
	local status=0
	pc_run "$1" || status=$?
	[ $status -eq 0 ] || { echo "succeed: status $status: $1" >&2; return 1; }
}

fail() {
	local status=0
	pc_run "$1" || status=$?
	[ $status -ne 0 ] || { echo "fail: status 0: $1" >&2; return 1; }
}

pc_stop() {
	pc_send "sync; reboot -f"
	exec {pc_to}>&- {pc_from}<&-
	local status=0
	timeout 60 tail --pid="$pc_qemu" -f /dev/null || status=$?
	pc_kill
	# A PC that had to be ended may not have written its disk.
	[ $status -eq 0 ] || echo "pc_stop: the PC did not stop in 60 s, and was ended" >&2
	return $status
}

# The disk (up to a gigabyte) is wanted only by a caller that reads it back once the PC is stopped;
# the console log and the printouts stay.
pc_discard() {
	rm -rf "$pc_work"/{root.img,root,initramfs,initramfs.cpio}
}

pc_kill() {
	if [ -n "${pc_qemu:-}" ]; then
		kill "$pc_qemu" 2>/dev/null || true
		wait "$pc_qemu" 2>/dev/null || true
		pc_qemu=
	fi
}
