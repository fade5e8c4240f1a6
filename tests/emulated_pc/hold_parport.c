/*
 * Holds a parallel port as another driver would during a print job: claims
 * it through the kernel's parport driver, says so, and keeps it until it is
 * killed.
 *
 *	hold_parport /dev/parportN
 */

#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <linux/ppdev.h>

int
main(int argc, char *argv[])
{
	int fd;

	if (argc != 2) {
		fprintf(stderr, "usage: hold_parport /dev/parportN\n");
		return 2;
	}
	if ((fd = open(argv[1], O_RDWR)) == -1 || ioctl(fd, PPCLAIM) == -1) {
		perror(argv[1]);
		return 1;
	}
	printf("holding %s\n", argv[1]);
	fflush(stdout);
	for (;;)
		pause();
}
