/*
 * Calls a port library's Out32 as a program with a repeating timer would:
 * a 10 ms timer, SIGALRM blocked, and the timer fallen due before the call.
 * Then prints the timer's interval and, with SIGALRM unblocked, whether
 * its alarms go on: 3 of them within 2 s by the clock, or how many came.
 *
 *	timer_kept LIBRARY PORT VALUE
 */

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static volatile sig_atomic_t alarms;

static void
count(int signal)
{
	(void)signal;
	alarms++;
}

static double
now(void)
{
	struct timespec clock;

	clock_gettime(CLOCK_MONOTONIC, &clock);
	return (double)clock.tv_sec + (double)clock.tv_nsec / 1e9;
}

int
main(int argc, char *argv[])
{
	const struct itimerval every_10_ms = {{0, 10000}, {0, 10000}};
	const struct timespec fall_due = {0, 50000000}, slice = {0, 5000000};
	struct itimerval after;
	void (*out32)(short, short);
	void *library;
	sigset_t alarm;
	double start;

	if (argc != 4) {
		fprintf(stderr, "usage: timer_kept LIBRARY PORT VALUE\n");
		return 2;
	}
	if ((library = dlopen(argv[1], RTLD_NOW)) == NULL ||
	    (*(void **)&out32 = dlsym(library, "Out32")) == NULL) {
		fprintf(stderr, "timer_kept: %s\n", dlerror());
		return 2;
	}
	signal(SIGALRM, count);
	sigemptyset(&alarm);
	sigaddset(&alarm, SIGALRM);
	sigprocmask(SIG_BLOCK, &alarm, NULL);
	setitimer(ITIMER_REAL, &every_10_ms, NULL);
	nanosleep(&fall_due, NULL);
	out32((short)strtol(argv[2], NULL, 0), (short)strtol(argv[3], NULL, 0));
	getitimer(ITIMER_REAL, &after);
	sigprocmask(SIG_UNBLOCK, &alarm, NULL);
	for (start = now(); alarms < 3 && now() - start < 2; )
		nanosleep(&slice, NULL);
	printf("interval %ld us; ", (long)after.it_interval.tv_sec * 1000000 +
	    (long)after.it_interval.tv_usec);
	if (alarms >= 3)
		printf("its alarms go on\n");
	else
		printf("%d alarms, then none for 2 s\n", (int)alarms);
	return 0;
}
