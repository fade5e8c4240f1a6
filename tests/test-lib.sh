# shellcheck shell=bash
# Shell checks in the manner of git's t/test-lib.sh. A check sources this, states each expectation
# with test_expect_success, and ends with test_done:
#
#	. "$(dirname "$0")/test-lib.sh"
#	test_expect_success 'what must hold' '
#		test_expect_code 1 mibrek >out 2>err &&
#		test_must_be_empty out &&
#		text usage >expect &&
#		test_cmp expect err
#	'
#	test_done
#
# Each body runs in a subshell in a fresh folder of the check's own scratch folder ($TEST_DIR),
# which is removed when every expectation held. A program that as_nobody runs goes in $RUN_DIR
# instead, where nobody may reach it and run it (see below), and goes with it. A body's commands
# are joined with &&, as in git.
# Prerequisites named first (test_expect_success ROOT,NOBODY 'what' 'body') skip the expectation
# unless test_set_prereq has set each of them. ROOT is set for root; NOBODY where as_nobody works:
# always for a user, and for root unless it can't become nobody (a user namespace that maps root
# alone, as unshare -r makes for a build), which the check then says at its start.

test_lib_dir=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
test_name=$(basename "$0")
# autopkgtest gives its tests a scratch folder of their own; CTest runs them in the build tree,
# which lets programs run, as a temporary folder need not (a noexec mount).
scratch=${AUTOPKGTEST_TMP:-$PWD}
[ -w "$scratch" ] || scratch=${TMPDIR:-/tmp}
TEST_DIR=$(mktemp -d "$scratch/$test_name.XXXXXX")
chmod 755 "$TEST_DIR"
test_count=0 test_failures=0 test_skipped=0 test_prereqs=" "

test_set_prereq() { test_prereqs="$test_prereqs$1 "; }
[ "$(id -u)" -ne 0 ] || test_set_prereq ROOT

test_expect_success() {
	local prereq=
	[ $# -eq 2 ] || { prereq=$1; shift; }
	test_count=$((test_count + 1))
	local missing=() one
	for one in ${prereq//,/ }; do
		[[ $test_prereqs == *" $one "* ]] || missing+=("$one")
	done
	if [ ${#missing[@]} -gt 0 ]; then
		echo "ok $test_count # skip $1 (needs ${missing[*]})"
		test_skipped=$((test_skipped + 1))
		return 0
	fi
	local dir=$TEST_DIR/$test_count
	mkdir -p "$dir"
	if (cd "$dir" && eval "$2"); then
		echo "ok $test_count - $1"
	else
		echo "not ok $test_count - $1"
		test_failures=$((test_failures + 1))
	fi
}

test_done() {
	if [ "$test_failures" -eq 0 ]; then
		local skipped=
		[ "$test_skipped" -eq 0 ] || skipped=", $test_skipped of them skipped"
		echo "# $test_name: all $test_count passed$skipped"
		rm -rf "$TEST_DIR" ${RUN_DIR:+"$RUN_DIR"}
		exit 0
	fi
	echo "# $test_name: $test_failures of $test_count failed; kept $TEST_DIR${RUN_DIR:+ and $RUN_DIR}"
	exit 1
}

# test_expect_code STATUS COMMAND...: COMMAND must end with STATUS.
test_expect_code() {
	local want=$1 status=0
	shift
	"$@" || status=$?
	[ "$status" -eq "$want" ] && return 0
	echo "test_expect_code: status $status, not $want: $*" >&2
	return 1
}

# test_must_fail COMMAND...: COMMAND must fail, not crash.
test_must_fail() {
	local status=0
	"$@" || status=$?
	[ "$status" -ne 0 ] && [ "$status" -le 125 ] && return 0
	echo "test_must_fail: status $status: $*" >&2
	return 1
}

# test_cmp EXPECTED ACTUAL: the two files must hold the same bytes.
test_cmp() {
	cmp -s "$1" "$2" && return 0
	echo "test_cmp: $2 differs from $1:" >&2
	diff -u "$1" "$2" >&2 || true
	cmp "$1" "$2" >&2 || true
	return 1
}

# test_must_be_empty FILE
test_must_be_empty() {
	[ ! -s "$1" ] && return 0
	echo "test_must_be_empty: $1 holds:" >&2
	cat "$1" >&2
	return 1
}

# text NAME [ARGUMENT...]: prints a fixed text of tests/fixed_texts, with its parts filled in.
text() {
	local format
	format=$(awk -F '\t' -v name="$1" '$1 == name { print $2; found = 1 } END { exit !found }' \
		"$test_lib_dir/fixed_texts") || { echo "text: no fixed text $1" >&2; return 1; }
	shift
	# shellcheck disable=SC2059
	printf "$format" "$@"
}

# bytes_of TEXT: the bytes of TEXT in decimal, as scripts/pc/send.sh takes them.
bytes_of() { printf '%s' "$1" | od -An -v -tu1 | tr -s ' \n' ' '; }

# as_nobody COMMAND...: runs COMMAND as user nobody when we are root, so that no check run by root
# ever has a privilege that a user lacks.
as_nobody() {
	if [ "$(id -u)" -eq 0 ]; then
		setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
	else
		"$@"
	fi
}
# NOBODY: as_nobody works, which root's may not (a user namespace that maps root alone), and
# RUN_DIR is a folder where it may run programs. The build tree (the working directory) must let
# programs run, but nobody may not reach it; a temporary folder may be one that only its owner may
# enter, or on a noexec mount. So it is the first of these where nobody does run a program.
# make_run_dir [CHECK]: the first where CHECK DIR holds too, into RUN_DIR.
make_run_dir() {
	local base check=${1:-true}
	for base in "$PWD" "${TMPDIR:-/tmp}" /var/tmp /tmp /dev/shm; do
		RUN_DIR=$(mktemp -d "$base/$test_name.XXXXXX" 2>/dev/null) || continue
		chmod 755 "$RUN_DIR"
		# A program there must run, and find what lies beside it.
		cp "$(type -P true)" "$RUN_DIR/true" && chmod 755 "$RUN_DIR/true" &&
			as_nobody "$RUN_DIR/true" 2>/dev/null && as_nobody cat "$RUN_DIR/true" >/dev/null 2>&1 &&
			rm "$RUN_DIR/true" && "$check" "$RUN_DIR" && return 0
		rm -rf "$RUN_DIR"
		RUN_DIR=
	done
	return 1
}
if ! why=$(as_nobody true 2>&1); then
	echo "# root can't become user nobody here: ${why:-setpriv failed}"
elif make_run_dir; then
	test_set_prereq NOBODY
else
	echo "# user nobody can run no program in the working directory nor in a temporary folder here"
fi
