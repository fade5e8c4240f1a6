/*
 * Starts a command with an alarm set, as a watchdog or a shell script's
 * time limit might: the timer passes through exec, and SIGALRM ends the
 * command when it falls due, unless the command handles it.
 *
 *	alarm_in SECONDS COMMAND [ARGUMENT...]
 */

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int
main(int argc, char *argv[])
{
	if (argc < 3) {
		fprintf(stderr, "usage: alarm_in SECONDS COMMAND [ARGUMENT...]\n");
		return 2;
	}
	alarm((unsigned)atoi(argv[1]));
	execvp(argv[2], argv + 2);
	perror(argv[2]);
	return 127;
}
