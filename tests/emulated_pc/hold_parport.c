/*
 * Holds a parallel port as a program that drives it through the kernel's
 * parport driver would (an LCD, a JTAG cable, a relay board): claims it,
 * says so, and writes its data register every 50 ms, with the value that it
 * found there, so that what the port prints stays the same.  It times each
 * of its requests to the driver.  Given SECONDS, it releases the port after
 * that long; otherwise it holds it until SIGTERM.  Either way it then prints
 * its longest request in ms.
 *
 *	hold_parport /dev/parportN [SECONDS]
 */

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <linux/ppdev.h>

static volatile sig_atomic_t stopped;

static void
stop(int signal)
{
	(void)signal;
	stopped = 1;
}

static long long
now_us(void)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return (long long)now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

/* Keeps the time since `start` if it is the longest so far. */
static void
keep_longest(long long start, long long *longest_us)
{
	long long took = now_us() - start;

	if (took > *longest_us)
		*longest_us = took;
}

int
main(int argc, char *argv[])
{
	const struct timespec interval = {0, 50 * 1000000L};
	struct sigaction on_term = {0};
	unsigned char data;
	long long longest_us = 0, release_at = 0, start;
	int fd, result;

	if (argc < 2 || argc > 3) {
		fprintf(stderr, "usage: hold_parport /dev/parportN [SECONDS]\n");
		return 2;
	}
	on_term.sa_handler = stop;
	sigaction(SIGTERM, &on_term, NULL);
	/* musl's ioctl takes the request as an int, which a read request's top bit overflows. */
	if ((fd = open(argv[1], O_RDWR)) == -1 || ioctl(fd, PPCLAIM) == -1 ||
	    ioctl(fd, (int)PPRDATA, &data) == -1) {
		perror(argv[1]);
		return 1;
	}
	if (argc == 3)
		release_at = now_us() + atoll(argv[2]) * 1000000LL;
	printf("holding %s\n", argv[1]);
	fflush(stdout);
	while (!stopped && (release_at == 0 || now_us() < release_at)) {
		start = now_us();
		result = ioctl(fd, PPWDATA, &data);
		keep_longest(start, &longest_us);
		if (result == -1) {
			perror("PPWDATA");
			return 1;
		}
		nanosleep(&interval, NULL);
	}
	if (release_at != 0) {
		start = now_us();
		result = ioctl(fd, PPRELEASE);
		keep_longest(start, &longest_us);
		if (result == -1) {
			perror("PPRELEASE");
			return 1;
		}
	}
	printf("longest request %lld ms\n", (longest_us + 500) / 1000);
	return 0;
}
