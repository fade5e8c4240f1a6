/*
 * A stand-in for the kernel's port interfaces, preloaded into the command
 * under test, so that every way the port library writes a port, and every
 * cause of a refusal, can be tried on any machine.  $MIBREK_MACHINE names a
 * folder that describes the machine:
 *
 *	root/		what opens of /dev/port, /dev/parportN, /dev/usb,
 *			/proc/sys/dev, /proc/devices and /sys/kernel/security
 *			find instead; a file PATH.errno beside a path (or one of
 *			its folders) makes every open of it fail with that errno
 *	ioperm		"granted", or the errno that ioperm fails with (a
 *			range past the 65536 ports, or of none, fails with
 *			EINVAL first, as the kernel checks it first)
 *	claim		"sleeps" (another device slipped in: a claim sleeps
 *			until a signal ends it), or an errno; free without it
 *	reopen		the errno of every open of a /dev/parportN after the
 *			first (the system's table of open files full by then)
 *	timer_create	the errno that timer_create fails with (RLIMIT_SIGPENDING)
 *	released_after	milliseconds after the first look at the clock, from
 *			when every parportN/devices/active reads "none": the
 *			holder has let the port go
 *	log		what this writes, one line per event:
 *	    outb PORT BYTE		a raw write, once ioperm granted PORT
 *	    outb PORT BYTE outside ioperm	a raw write that the CPU refuses
 *	    parportN data BYTE		a write through the parport driver
 *	    parportN control BYTE	the same, of the control lines
 *	    parportN direction forward|reverse
 *	    parportN ... unclaimed	a request that ppdev refuses unclaimed
 *	    parportN claim slept 1 s, no signal woke it	(the process ends)
 *	    open of no device PATH	an open of a /dev/parport that no kernel has
 *	    waited N s			at the end, when the process waited
 *	    signal N's handler changed	at the end, of a handler not put back
 *	    signal N's mask changed	at the end, of a signal not put back
 *	    signal N's pending changed	at the end, of a signal taken or left
 *	    PATH left open		at the end, of a file, folder or device
 *	    used the CPU for over 1 s	at the end: a wait that looked without pause
 *
 * /dev/port is an ordinary file there, so what pwrite writes lands in it.
 * The clock runs on at once by what a process sleeps, and by a second for
 * each claim that a signal ended (a slow look on a busy machine), so a
 * five-second wait takes milliseconds.  A claim that sleeps takes a
 * signal that comes while it is under way for none: it sleeps only once 50 ms
 * have passed, as a claim on a busy machine may.  A raw write is the CPU's: the
 * instruction faults without the kernel's permission, and the fault's
 * handler reads the port and byte from the registers.
 *
 * C, not C++: it defines functions that the C library declares.
 */

#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <linux/ioctl.h>
#include <linux/ppdev.h>

/* The calls that this answers for the command and its library. */
int ioperm(unsigned long from, unsigned long num, int turn_on);
int ioctl(int fd, unsigned long request, ...);

static const char *const redirected[] = {
	"/dev/port", "/dev/parport", "/dev/usb", "/proc/sys/dev", "/proc/devices",
	"/sys/kernel/security",
};

/* Of each descriptor of a /dev/parportN: N, or -1; and whether it holds the port. */
static int parport_of[1024];
static char claimed[1024];
/* What the library has open of the machine's files, which it must close: descriptors, folders, files. */
static char open_path[1024][64];
static struct {
	void *stream;
	char path[64];
} open_streams[64];
static int parport_opens;
static unsigned long granted_from, granted_num;
static long long slept_ns, first_look_ns = -1;
static int waited;
/* The process's signals as it started, which the library must leave as they were. */
static sigset_t start_mask, start_pending;
static struct sigaction start_actions[_NSIG];

/*
 * The C library's `name` into `pointer`, a function pointer, which ISO C makes of no void *.
 * Each is looked up once: dlsym may free, and a sanitizer's free may call what this answers for.
 */
#define REAL(pointer, name)                                        \
	do {                                                       \
		static void *symbol;                               \
		real(&symbol, &(pointer), sizeof(pointer), name);  \
	} while (0)

static void
real(void **symbol, void *pointer, size_t size, const char *name)
{
	if (*symbol == NULL && (*symbol = dlsym(RTLD_NEXT, name)) == NULL)
		abort();
	memcpy(pointer, symbol, size);
}

/* fopen as the C library has it, for the stand-in's own files. */
static FILE *
plain_fopen(const char *path, const char *mode)
{
	FILE *(*next)(const char *, const char *);

	REAL(next, "fopen");
	return next(path, mode);
}

static const char *
machine(void)
{
	const char *dir = getenv("MIBREK_MACHINE");

	if (dir == NULL)
		abort();
	return dir;
}

/* The first line of the machine's file `name`, or "" without it. */
static void
setting(const char *name, char *value, size_t size)
{
	char path[PATH_MAX];
	FILE *file;

	value[0] = '\0';
	snprintf(path, sizeof path, "%s/%s", machine(), name);
	if ((file = plain_fopen(path, "re")) == NULL)
		return;
	if (fgets(value, (int)size, file) == NULL)
		value[0] = '\0';
	value[strcspn(value, "\n")] = '\0';
	fclose(file);
}

static void record(const char *format, ...) __attribute__((format(printf, 1, 2)));
static long long now_ns(clockid_t clock);

static void
record(const char *format, ...)
{
	char path[PATH_MAX];
	FILE *log;
	va_list ap;

	snprintf(path, sizeof path, "%s/log", machine());
	if ((log = plain_fopen(path, "ae")) == NULL)
		abort();
	va_start(ap, format);
	vfprintf(log, format, ap);
	va_end(ap);
	fputc('\n', log);
	if (fclose(log) != 0)
		abort();
}

/*
 * Where `path` is found on this machine, into `buf`.  Returns the errno that
 * opening it fails with, from a PATH.errno beside it or one of its folders,
 * or 0.
 */
static int
redirect(const char **path, char *buf, size_t size)
{
	char marker[PATH_MAX + 8], *end;
	size_t i;
	int error = 0;
	FILE *file;

	for (i = 0; i < sizeof redirected / sizeof *redirected; i++)
		if (strncmp(*path, redirected[i], strlen(redirected[i])) == 0)
			break;
	if (i == sizeof redirected / sizeof *redirected)
		return 0;
	snprintf(buf, size, "%s/root%s", machine(), *path);
	*path = buf;
	snprintf(marker, sizeof marker, "%s", buf);
	end = marker + strlen(machine()) + strlen("/root");
	while (error == 0 && strlen(marker) > (size_t)(end - marker)) {
		strcat(marker, ".errno");
		if ((file = plain_fopen(marker, "re")) != NULL) {
			if (fscanf(file, "%d", &error) != 1)
				abort();
			fclose(file);
		}
		*strrchr(marker, '.') = '\0';
		*strrchr(marker, '/') = '\0';
	}
	return error;
}

int
open(const char *path, int flags, ...)
{
	char buf[PATH_MAX];
	const char *given = path;
	int (*real_open)(const char *, int, ...);
	int error, fd, number, end = 0;
	va_list ap;
	mode_t mode;

	va_start(ap, flags);
	mode = va_arg(ap, mode_t);
	va_end(ap);
	REAL(real_open, "open");
	if (strncmp(given, "/dev/parport", strlen("/dev/parport")) == 0) {
		if (sscanf(given, "/dev/parport%d%n", &number, &end) != 1 || given[end] != '\0' || number < 0)
			record("open of no device %s", given);
		else if (parport_opens++ > 0) {
			setting("reopen", buf, sizeof buf);
			if (buf[0] != '\0') {
				errno = atoi(buf);
				return -1;
			}
		}
	}
	if ((error = redirect(&path, buf, sizeof buf)) != 0) {
		errno = error;
		return -1;
	}
	fd = real_open(path, flags, mode);
	if (fd >= 0 && fd < 1024) {
		parport_of[fd] = -1;
		claimed[fd] = 0;
		if (path == buf)
			snprintf(open_path[fd], sizeof open_path[fd], "%s", given);
		if (sscanf(given, "/dev/parport%d%n", &number, &end) == 1 && given[end] == '\0')
			parport_of[fd] = number;
	}
	return fd;
}

#ifdef __GLIBC__
/* glibc's names for the same calls with 64-bit offsets; musl's headers make them macros. */
int open64(const char *path, int flags, ...) __attribute__((alias("open")));
#endif

/* Notes a stream of the machine's, DIR or FILE, as open; or, of path NULL, as closed. */
static void
note_stream(void *stream, const char *path)
{
	size_t i;

	for (i = 0; i < sizeof open_streams / sizeof *open_streams; i++)
		if (path != NULL ? open_streams[i].stream == NULL : open_streams[i].stream == stream) {
			open_streams[i].stream = path != NULL ? stream : NULL;
			if (path != NULL)
				snprintf(open_streams[i].path, sizeof open_streams[i].path, "%s", path);
			return;
		}
}

FILE *
fopen(const char *path, const char *mode)
{
	char buf[PATH_MAX];
	const char *given = path;
	FILE *(*real_fopen)(const char *, const char *), *file;
	int error;

	static char none[] = "none\n";
	char released_after[32];
	size_t length = strlen(given), suffix = strlen("/devices/active");

	REAL(real_fopen, "fopen");
	if ((error = redirect(&path, buf, sizeof buf)) != 0) {
		errno = error;
		return NULL;
	}
	file = NULL;
	if (path == buf && length > suffix && strcmp(given + length - suffix, "/devices/active") == 0) {
		setting("released_after", released_after, sizeof released_after);
		if (released_after[0] != '\0' && first_look_ns >= 0 &&
		    now_ns(CLOCK_MONOTONIC) - first_look_ns >= atoll(released_after) * 1000000LL)
			file = fmemopen(none, strlen(none), "r");
	}
	if ((file != NULL || (file = real_fopen(path, mode)) != NULL) && path == buf)
		note_stream(file, given);
	return file;
}

int
fclose(FILE *file)
{
	int (*real_fclose)(FILE *);

	REAL(real_fclose, "fclose");
	note_stream(file, NULL);
	return real_fclose(file);
}

#ifdef __GLIBC__
FILE *fopen64(const char *path, const char *mode) __attribute__((alias("fopen")));
#endif

DIR *
opendir(const char *path)
{
	char buf[PATH_MAX];
	const char *given = path;
	DIR *(*real_opendir)(const char *), *dir;
	int error;

	REAL(real_opendir, "opendir");
	if ((error = redirect(&path, buf, sizeof buf)) != 0) {
		errno = error;
		return NULL;
	}
	if ((dir = real_opendir(path)) != NULL && path == buf)
		note_stream(dir, given);
	return dir;
}

int
closedir(DIR *dir)
{
	int (*real_closedir)(DIR *);

	REAL(real_closedir, "closedir");
	note_stream(dir, NULL);
	return real_closedir(dir);
}

int
close(int fd)
{
	int (*real_close)(int);

	REAL(real_close, "close");
	if (fd >= 0 && fd < 1024) {
		parport_of[fd] = -1;
		open_path[fd][0] = '\0';
	}
	return real_close(fd);
}

/* The kernel's clock, asked directly: a sanitizer's allocator reads the clock too. */
static long long
kernel_ns(clockid_t clock)
{
	struct timespec now;

#ifdef SYS_clock_gettime64
	/* A 32-bit musl's timespec is the kernel's 64-bit one. */
	syscall(SYS_clock_gettime64, clock, &now);
#else
	syscall(SYS_clock_gettime, clock, &now);
#endif
	return now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* The process's clock, which runs on by what it slept. */
static long long
now_ns(clockid_t clock)
{
	return kernel_ns(clock) + slept_ns;
}

int
clock_gettime(clockid_t clock, struct timespec *now)
{
	long long ns = now_ns(clock);

	if (first_look_ns < 0 && clock == CLOCK_MONOTONIC)
		first_look_ns = ns;
	now->tv_sec = ns / 1000000000LL;
	now->tv_nsec = (long)(ns % 1000000000LL);
	return 0;
}

int
nanosleep(const struct timespec *duration, struct timespec *left)
{
	slept_ns += duration->tv_sec * 1000000000LL + duration->tv_nsec;
	waited = 1;
	if (left != NULL)
		left->tv_sec = left->tv_nsec = 0;
	return 0;
}

/* Reads `out imm8, al` and `out dx, al`, the two forms of outb, and steps over it. */
static void
fault(int number, siginfo_t *info, void *context)
{
	greg_t *regs = ((ucontext_t *)context)->uc_mcontext.gregs;
#if defined(__x86_64__)
	greg_t *ip = &regs[REG_RIP], dx = regs[REG_RDX], ax = regs[REG_RAX];
#else
	greg_t *ip = &regs[REG_EIP], dx = regs[REG_EDX], ax = regs[REG_EAX];
#endif
	const unsigned char *code = (const unsigned char *)*ip;
	unsigned long port;

	(void)number;
	(void)info;
	if (code[0] == 0xee) {
		port = (unsigned long)dx & 0xffff;
		*ip += 1;
	} else if (code[0] == 0xe6) {
		port = code[1];
		*ip += 2;
	} else {
		/* Any other fault is a crash of its own. */
		signal(SIGSEGV, SIG_DFL);
		return;
	}
	if (port >= granted_from && port < granted_from + granted_num)
		record("outb 0x%lx 0x%02x", port, (unsigned)ax & 0xff);
	else
		record("outb 0x%lx 0x%02x outside ioperm", port, (unsigned)ax & 0xff);
}

int
ioperm(unsigned long from, unsigned long num, int turn_on)
{
	char answer[32];
	struct sigaction action = {0};

	if (from + num <= from || from + num > 65536) {
		errno = EINVAL;
		return -1;
	}
	setting("ioperm", answer, sizeof answer);
	if (strcmp(answer, "granted") != 0) {
		errno = answer[0] != '\0' ? atoi(answer) : ENOSYS;
		return -1;
	}
	if (turn_on) {
		granted_from = from;
		granted_num = num;
	}
	action.sa_sigaction = fault;
	action.sa_flags = SA_SIGINFO;
	sigemptyset(&action.sa_mask);
	sigaction(SIGSEGV, &action, NULL);
	return 0;
}

/* The signal whose handler the process set since it started, and which it doesn't block: 0 without one. */
static int
signal_being_waited_for(void)
{
	struct sigaction action;
	sigset_t mask;
	int number;

	sigprocmask(SIG_BLOCK, NULL, &mask);
	for (number = 1; number < _NSIG; number++)
		if (number != SIGSEGV && sigaction(number, NULL, &action) == 0 && !sigismember(&mask, number) &&
		    action.sa_handler != start_actions[number].sa_handler)
			return number;
	return 0;
}

/*
 * A claim that another device holds the port: sleeps, as the kernel does, until a signal, and only
 * after 50 ms of real time, in which a signal is taken and ends nothing.  The signal that ends it
 * comes twice more, as another process may send it, queued while the process blocks it.
 */
static int
sleep_in_claim(int number)
{
	const struct timespec one_second = {1, 0}, step = {0, 5000000};
	const long long start = kernel_ns(CLOCK_MONOTONIC);
	const int woken_by = signal_being_waited_for();
	union sigval value = {0};
	sigset_t woken;

	while (kernel_ns(CLOCK_MONOTONIC) - start < 50000000LL)
		ppoll(NULL, 0, &step, NULL);
	if (ppoll(NULL, 0, &one_second, NULL) == 0) {
		record("parport%d claim slept 1 s, no signal woke it", number);
		_exit(124);
	}
	if (woken_by != 0) {
		sigemptyset(&woken);
		sigaddset(&woken, woken_by);
		sigprocmask(SIG_BLOCK, &woken, NULL);
		sigqueue(getpid(), woken_by, value);
		sigqueue(getpid(), woken_by, value);
	}
	slept_ns += 1000000000LL;
	waited = 1;
	errno = EINTR;
	return -1;
}

int
timer_create(clockid_t clock, struct sigevent *event, timer_t *timer)
{
	int (*real_timer_create)(clockid_t, struct sigevent *, timer_t *);
	char error[16];

	REAL(real_timer_create, "timer_create");
	setting("timer_create", error, sizeof error);
	if (error[0] != '\0') {
		errno = atoi(error);
		return -1;
	}
	return real_timer_create(clock, event, timer);
}

static int
parport_ioctl(int fd, unsigned int request, void *arg)
{
	const int number = parport_of[fd];
	const char *unclaimed = claimed[fd] ? "" : " unclaimed";
	char claim[32];

	switch (request) {
	case PPCLAIM:
		setting("claim", claim, sizeof claim);
		if (strcmp(claim, "sleeps") == 0)
			return sleep_in_claim(number);
		if (claim[0] != '\0') {
			errno = atoi(claim);
			return -1;
		}
		claimed[fd] = 1;
		return 0;
	case PPRELEASE:
		claimed[fd] = 0;
		return 0;
	case PPWDATA:
		record("parport%d data 0x%02x%s", number, *(unsigned char *)arg, unclaimed);
		break;
	case PPWCONTROL:
		record("parport%d control 0x%02x%s", number, *(unsigned char *)arg, unclaimed);
		break;
	case PPDATADIR:
		record("parport%d direction %s%s", number, *(int *)arg ? "reverse" : "forward", unclaimed);
		break;
	default:
		errno = EINVAL;
		return -1;
	}
	if (!claimed[fd]) {
		errno = EINVAL;
		return -1;
	}
	return 0;
}

int
ioctl(int fd, unsigned long request, ...)
{
	int (*real_ioctl)(int, unsigned long, void *);
	va_list ap;
	void *arg;

	REAL(real_ioctl, "ioctl");
	va_start(ap, request);
	arg = va_arg(ap, void *);
	va_end(ap);
	/* musl declares the request an int: only its low 32 bits are the caller's. */
	if (fd >= 0 && fd < 1024 && parport_of[fd] >= 0)
		return parport_ioctl(fd, (unsigned int)request, arg);
	return real_ioctl(fd, request, arg);
}

__attribute__((constructor)) static void
start(void)
{
	int number;

	static const int callers_pending[] = {SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM};
	size_t i;

	memset(parport_of, -1, sizeof parport_of);
	sigprocmask(SIG_BLOCK, NULL, &start_mask);
	for (number = 1; number < _NSIG; number++)
		sigaction(number, NULL, &start_actions[number]);
	/* A caller that blocks signals may have some pending, which stay its own. */
	for (i = 0; i < sizeof callers_pending / sizeof *callers_pending; i++)
		if (sigismember(&start_mask, callers_pending[i]))
			raise(callers_pending[i]);
	sigpending(&start_pending);
}

__attribute__((destructor)) static void
end(void)
{
	struct sigaction action;
	sigset_t mask, pending;
	size_t i;
	int number;

	if (waited)
		record("waited %lld s", (now_ns(CLOCK_MONOTONIC) - first_look_ns) / 1000000000LL);
	for (number = 0; number < 1024; number++)
		if (open_path[number][0] != '\0')
			record("%s left open", open_path[number]);
	for (i = 0; i < sizeof open_streams / sizeof *open_streams; i++)
		if (open_streams[i].stream != NULL)
			record("%s left open", open_streams[i].path);
	if (kernel_ns(CLOCK_PROCESS_CPUTIME_ID) >= 1000000000LL)
		record("used the CPU for over 1 s");
	sigprocmask(SIG_BLOCK, NULL, &mask);
	sigpending(&pending);
	/* SIGSEGV's handler is the stand-in's own, for outb. */
	for (number = 1; number < _NSIG; number++) {
		if (number == SIGSEGV || sigaction(number, NULL, &action) != 0)
			continue;
		if (action.sa_handler != start_actions[number].sa_handler)
			record("signal %d's handler changed", number);
		if (sigismember(&mask, number) != sigismember(&start_mask, number))
			record("signal %d's mask changed", number);
		if (sigismember(&pending, number) != sigismember(&start_pending, number))
			record("signal %d's pending changed", number);
	}
}
