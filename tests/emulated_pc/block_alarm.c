/*
 * Starts a command with SIGALRM blocked, as some job runners, daemons and
 * language runtimes start their children: the mask passes through exec.
 *
 *	block_alarm COMMAND [ARGUMENT...]
 */

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

int
main(int argc, char *argv[])
{
	sigset_t alarm;

	if (argc < 2) {
		fprintf(stderr, "usage: block_alarm COMMAND [ARGUMENT...]\n");
		return 2;
	}
	sigemptyset(&alarm);
	sigaddset(&alarm, SIGALRM);
	sigprocmask(SIG_BLOCK, &alarm, NULL);
	execvp(argv[1], argv + 1);
	perror(argv[1]);
	return 127;
}
