/*
 * inpout32.dll for Linux: the port library that mibrek loads, writing a
 * parallel port's registers from user space.
 *
 * Out32 takes the port as the 16-bit address with the same bits (a PCI card
 * at 0xd010 arrives as a negative number) and writes the low byte of the
 * value, since a parallel port register is one byte wide.  It tries three
 * ways, in this order:
 *
 *  1. ioperm and outb (x86): the one port, exactly;
 *  2. the byte at the port's offset in /dev/port, exactly;
 *  3. the kernel's parport driver, through /dev/parportN (ppdev), when the
 *     address is the data or the control register of a parallel port that
 *     the kernel knows.
 *
 * The first two take root or CAP_SYS_RAWIO and a kernel that isn't locked
 * down.  The third takes only the right to open the port's device (group
 * lp), and works under lockdown, but claiming the port puts its control
 * register back to the driver's idle value first, and the driver keeps the
 * control register's interrupt enable.  A port that another program holds
 * is waited for, until claim_seconds have passed on the clock, without
 * holding that program up.
 * When no way works the library says why, naming the cause that applies to
 * the way tried last, and ends the process with the status of the command's
 * other environment failures: a write that didn't happen is never reported
 * as done.
 */

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <linux/parport.h>
#include <linux/ppdev.h>

#if defined(__i386__) || defined(__x86_64__)
#include <sys/io.h>
#endif

extern "C" __attribute__((visibility("default"))) void Out32(short port, short value);

static const char parport_dir[] = "/proc/sys/dev/parport";
/* Where USB printer adapters appear: printer ports, not I/O ports. */
static const char usb_printer_dir[] = "/dev/usb";

/*
 * How long a port that another driver holds is waited for, by the clock,
 * looking at it every retry_ms; retry_ms is also the longest that a claim
 * keeps ppdev's lock.
 */
static const int claim_seconds = 5;
static const int retry_ms = 20;
static const timespec retry_interval = {0, retry_ms * 1000000L};

/* The control bits that the driver lets user space set: strobe, auto-feed, init, select-in. */
static const unsigned char control_lines = PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD |
    PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;
/* The control bit that turns the data lines around, set through its own request. */
static const unsigned char control_reverse = 0x20;

/*
 * A register of a parallel port that the kernel knows: number is N of
 * parportN, or -1.  list_error is the errno of reading the kernel's list of
 * parallel ports, or 0 when it was read or the kernel has none.
 */
struct parport_register {
	int number;
	bool control;
	int list_error;
};

static long long
microseconds_since(const timespec &start)
{
	timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (now.tv_sec - start.tv_sec) * 1000000LL + (now.tv_nsec - start.tv_nsec) / 1000;
}

/* Returns 0, or the errno of the failure. */
static int
write_dev_port(unsigned short port, unsigned char byte)
{
	int fd, error = 0;
	ssize_t written;

	if ((fd = open("/dev/port", O_WRONLY | O_CLOEXEC)) == -1)
		return errno;
	if ((written = pwrite(fd, &byte, 1, port)) == -1)
		error = errno;
	else if (written != 1)
		error = EIO;
	close(fd);
	return error;
}

/* The first line of parport_dir/parportN/`name`, without its line break, into `line`. */
static bool
read_parport_file(int number, const char *name, char *line, int size)
{
	char path[PATH_MAX], *end;
	FILE *file;
	bool got_line;

	snprintf(path, sizeof path, "%s/parport%d/%s", parport_dir, number, name);
	if ((file = fopen(path, "re")) == NULL)
		return false;
	got_line = fgets(line, size, file) != NULL;
	fclose(file);
	if (got_line && (end = strchr(line, '\n')) != NULL)
		*end = '\0';
	return got_line;
}

/*
 * A port's base address, as the kernel writes it at the start of base-addr:
 * an unsigned decimal number.  Anything else, and a number that is no I/O
 * address, isn't one.  A base of 0 is what a USB-to-parallel bridge's port
 * has (uss720): it has no I/O address.
 */
static bool
read_base(const char *line, unsigned int *base)
{
	if (*line < '0' || *line > '9')
		return false;
	for (*base = 0; *line >= '0' && *line <= '9'; line++)
		if ((*base = *base * 10 + static_cast<unsigned int>(*line - '0')) > 0xffff)
			return false;
	return *base != 0;
}

/*
 * The parallel port whose data register (base) or control register
 * (base + 2) is `address`.  The kernel numbers its ports in its own probe
 * order, so each one's base address is read, never assumed.
 */
static parport_register
find_parport(unsigned short address)
{
	parport_register found = {-1, false, 0};
	const struct dirent *entry;
	char line[64];
	unsigned int base;
	int number, end, proc_sys_dev;
	DIR *dir;

	if ((dir = opendir(parport_dir)) == NULL) {
		/* Without the parport module the list is missing, not /proc/sys/dev. */
		found.list_error = errno;
		if (errno == ENOENT && (proc_sys_dev = open("/proc/sys/dev", O_RDONLY | O_DIRECTORY |
		    O_CLOEXEC)) != -1) {
			found.list_error = 0;
			close(proc_sys_dev);
		}
		return found;
	}
	while (found.number < 0 && (entry = readdir(dir)) != NULL) {
		end = 0;
		if (sscanf(entry->d_name, "parport%d%n", &number, &end) != 1 || entry->d_name[end] != '\0')
			continue;
		if (!read_parport_file(number, "base-addr", line, sizeof line) || !read_base(line, &base))
			continue;
		if (base == address || base + 2 == address)
			found = {number, base + 2 == address, 0};
	}
	closedir(dir);
	return found;
}

/* The first USB printer port (/dev/usb/lpN) there is, into `name`; false when there is none. */
static bool
find_usb_printer(char *name, size_t size)
{
	const struct dirent *entry;
	DIR *dir;
	bool found = false;

	if ((dir = opendir(usb_printer_dir)) == NULL)
		return false;
	while (!found && (entry = readdir(dir)) != NULL)
		if (entry->d_name[0] == 'l' && entry->d_name[1] == 'p') {
			snprintf(name, size, "%s/%s", usb_printer_dir, entry->d_name);
			found = true;
		}
	closedir(dir);
	return found;
}

/*
 * The claim's timer signals the kernel's last real-time signal, which
 * neither C library keeps for itself.  Not SIGALRM: the process's own
 * alarms and its ITIMER_REAL stay its own, and a SIGALRM that another
 * process sends during a claim can't merge into a pending one of the
 * claim's (signals below the real-time ones don't queue) and pass for it.
 */
static const int claim_signal = _NSIG - 1;

static void
wake(int)
{
}

/* Whether another device holds parportN.  A holder that can't be read counts as none. */
static bool
held(int number)
{
	char holder[64];

	return read_parport_file(number, "devices/active", holder, sizeof holder) &&
	    strcmp(holder, "none") != 0;
}

/*
 * Claims the port.  ppdev's claim sleeps while another device holds the
 * port, and sleeps holding the lock of every ppdev request on the machine,
 * so a holder that slipped in since the last look must not keep it there:
 * a timer of the claim's own ends the claim with EINTR after retry_ms.  It
 * does so whatever the process inherited: claim_signal is unblocked and
 * handled for the claim, and the mask and its handler are put back
 * afterwards; a claim_signal that comes meanwhile is taken for the
 * claim's.  SIGALRM, the process's timers and its other signals are left
 * alone.  The timer signals the process, which for mibrek, with one
 * thread, is the thread that claims.
 */
static int
claim(int fd)
{
	struct sigaction wake_up = {}, previous_action;
	struct sigevent event = {};
	sigset_t own, previous_mask;
	/* Again and again, should the first signal come before the claim sleeps. */
	const itimerspec every_retry = {{0, retry_ms * 1000000L}, {0, retry_ms * 1000000L}};
	const timespec at_once = {0, 0};
	timer_t timer;
	int result, error;

	event.sigev_notify = SIGEV_SIGNAL;
	event.sigev_signo = claim_signal;
	if (timer_create(CLOCK_MONOTONIC, &event, &timer) == -1)
		return -1;
	sigemptyset(&own);
	sigaddset(&own, claim_signal);
	/* Without SA_RESTART, so that the signal ends the claim. */
	wake_up.sa_handler = wake;
	sigemptyset(&wake_up.sa_mask);
	sigaction(claim_signal, &wake_up, &previous_action);
	sigprocmask(SIG_UNBLOCK, &own, &previous_mask);
	timer_settime(timer, 0, &every_retry, NULL);
	result = ioctl(fd, PPCLAIM);
	error = errno;
	/* A signal of the timer's still on its way is taken before the handler goes back. */
	sigprocmask(SIG_BLOCK, &own, NULL);
	timer_delete(timer);
	while (sigtimedwait(&own, NULL, &at_once) == claim_signal)
		continue;
	sigaction(claim_signal, &previous_action, NULL);
	sigprocmask(SIG_SETMASK, &previous_mask, NULL);
	errno = error;
	return result;
}

/*
 * Opens parportN and claims it once it is free, looking every retry_ms,
 * until claim_seconds have passed since the first look, however long each
 * look takes on a busy machine.  Returns the descriptor, or -1 with errno:
 * EBUSY when the port stayed held.  Only a claim that would sleep takes the lock
 * that every ppdev request shares, so looking leaves the holder free to
 * write and to release the port.  A claim that a holder cut short, having
 * slipped in since the look, has waited retry_ms itself; it leaves the
 * device waiting for the port, which the kernel would hand it later, so the
 * device is opened anew.
 */
static int
open_claimed(int number)
{
	char device[32];
	timespec first_look;
	int fd, error;

	snprintf(device, sizeof device, "/dev/parport%d", number);
	if ((fd = open(device, O_RDWR | O_CLOEXEC)) == -1)
		return -1;
	clock_gettime(CLOCK_MONOTONIC, &first_look);
	for (;;) {
		if (!held(number)) {
			if (claim(fd) == 0)
				return fd;
			error = errno;
			close(fd);
			if (error != EINTR) {
				errno = error;
				return -1;
			}
			if ((fd = open(device, O_RDWR | O_CLOEXEC)) == -1)
				return -1;
		} else {
			nanosleep(&retry_interval, NULL);
		}
		if (microseconds_since(first_look) >= claim_seconds * 1000000LL) {
			close(fd);
			errno = EBUSY;
			return -1;
		}
	}
}

/* Writes through the kernel's parport driver.  Returns 0, or the errno of the failure. */
static int
write_parport(parport_register reg, unsigned char byte)
{
	int fd, error = 0, reverse;
	unsigned char lines;

	if ((fd = open_claimed(reg.number)) == -1)
		return errno;
	if (reg.control) {
		reverse = (byte & control_reverse) != 0;
		lines = byte & control_lines;
		if (ioctl(fd, PPDATADIR, &reverse) == -1 || ioctl(fd, PPWCONTROL, &lines) == -1)
			error = errno;
	} else if (ioctl(fd, PPWDATA, &byte) == -1) {
		error = errno;
	}
	ioctl(fd, PPRELEASE);
	close(fd);
	return error;
}

/*
 * The kernel's lockdown mode, the bracketed word of
 * /sys/kernel/security/lockdown ("none [integrity] confidentiality"), into
 * `mode`.  Returns whether the kernel is locked down.
 */
static bool
locked_down(char *mode, size_t size)
{
	char line[128], *start, *end;
	FILE *file;
	bool got_line;

	if ((file = fopen("/sys/kernel/security/lockdown", "re")) == NULL)
		return false;
	got_line = fgets(line, sizeof line, file) != NULL;
	fclose(file);
	if (!got_line || (start = strchr(line, '[')) == NULL || (end = strchr(++start, ']')) == NULL)
		return false;
	*end = '\0';
	snprintf(mode, size, "%s", start);
	return strcmp(start, "none") != 0;
}

/*
 * Whether the kernel's ppdev module is loaded, as /proc/devices lists the
 * drivers of character devices: 1 or 0, or -1 when that can't be read.
 */
static int
ppdev_loaded(void)
{
	char line[128], name[64];
	FILE *file;
	int loaded = 0;

	if ((file = fopen("/proc/devices", "re")) == NULL)
		return -1;
	while (loaded == 0 && fgets(line, sizeof line, file) != NULL)
		loaded = sscanf(line, "%*d %63s", name) == 1 && strcmp(name, "ppdev") == 0;
	fclose(file);
	return loaded;
}

/* Says why the kernel's parport driver couldn't write parportN: the rest of refuse's line. */
static void
explain_parport(int number, int error)
{
	char holder[64];
	const int loaded = error == ENOENT ? ppdev_loaded() : -1;

	if (error == EACCES || error == EPERM)
		fprintf(stderr, "/dev/parport%d: %s; the parallel port's device is for group lp "
		    "(adduser USER lp, then log in again)", number, strerror(error));
	else if (error == ENOENT && loaded == 0)
		fprintf(stderr, "there is no /dev/parport%d, as the kernel's ppdev module is not loaded "
		    "(modprobe ppdev)", number);
	else if (error == ENOENT && loaded == 1)
		fprintf(stderr, "there is no /dev/parport%d, though the kernel's ppdev module is loaded: "
		    "its device node was not made (in a container, pass the host's in)", number);
	else if (error == ENOENT)
		fprintf(stderr, "there is no /dev/parport%d: the kernel's ppdev module is not loaded "
		    "(modprobe ppdev), or its device node was not made (in a container, pass the "
		    "host's in)", number);
	else if (error == EBUSY && read_parport_file(number, "devices/active", holder, sizeof holder) &&
	    strcmp(holder, "none") != 0)
		fprintf(stderr, "parport%d is held by %s, and was not free within %d s", number, holder,
		    claim_seconds);
	else if (error == EBUSY)
		fprintf(stderr, "parport%d was not free within %d s", number, claim_seconds);
	else
		fprintf(stderr, "/dev/parport%d: %s", number, strerror(error));
}

/*
 * Says on one line why the port can't be written, naming the cause that
 * applies to the way tried last, and ends the run.  The errors are those of
 * ioperm (0 where it isn't tried), of /dev/port and, for a parallel port
 * register, of its driver.  Of an address that is no parallel port's, the
 * line also names a USB printer port, which people take for one.
 */
[[noreturn]] static void
refuse(unsigned short address, int ioperm_error, int dev_port_error, parport_register reg,
    int parport_error)
{
	char mode[32], usb_printer[PATH_MAX], end[PATH_MAX + 128] = "\n";
	int end_length = 1;
	/* Without /dev/port, the kernel's refusal of the port itself is the better reason. */
	const int error = ioperm_error != 0 && dev_port_error == ENOENT ? ioperm_error : dev_port_error;
	const bool refused = error == EPERM || error == EACCES;

	/* The line ends with a word on a USB printer port, if there is one to say. */
	if (reg.number < 0 && find_usb_printer(usb_printer, sizeof usb_printer))
		end_length = snprintf(end, sizeof end, "; %s is a USB printer port, which takes print jobs: "
		    "no program can write it by address\n", usb_printer);
	fprintf(stderr, "inpout32.dll: can't write port 0x%x: ", address);
	if (reg.number >= 0)
		explain_parport(reg.number, parport_error);
	else if (reg.list_error != 0)
		fprintf(stderr, "the kernel's list of parallel ports, %s, can't be read (%s), so no "
		    "parallel port's driver was tried; raw port access: %s", parport_dir,
		    strerror(reg.list_error), strerror(error));
	else if (refused && locked_down(mode, sizeof mode))
		fprintf(stderr, "the kernel is locked down (%s), which forbids port access to every "
		    "program, root included; Secure Boot or the lockdown= boot parameter turns it on. "
		    "Only a parallel port's data and control registers can be written then, through "
		    "the kernel's parport driver", mode);
	else if (dev_port_error == ENOENT && (ioperm_error == 0 || ioperm_error == ENOSYS))
		fprintf(stderr, "this kernel has no port I/O (no ioperm and no /dev/port), "
		    "which no privilege changes");
	else
		/* Of a refusal, what it takes; of any other error, the system's words alone. */
		fprintf(stderr, "%s%s", strerror(error),
		    refused ? "; it takes root or the CAP_SYS_RAWIO capability" : "");
	fwrite(end, 1, static_cast<size_t>(end_length), stderr);
	exit(-1);
}

void
Out32(short port, short value)
{
	const unsigned short address = static_cast<unsigned short>(port);
	const unsigned char byte = static_cast<unsigned char>(value);
	int ioperm_error = 0, dev_port_error, parport_error = 0;
	parport_register reg;

#if defined(__i386__) || defined(__x86_64__)
	if (ioperm(address, 1, 1) == 0) {
		outb(byte, address);
		return;
	}
	ioperm_error = errno;
#endif
	if ((dev_port_error = write_dev_port(address, byte)) == 0)
		return;
	reg = find_parport(address);
	if (reg.number >= 0 && (parport_error = write_parport(reg, byte)) == 0)
		return;
	refuse(address, ioperm_error, dev_port_error, reg, parport_error);
}
