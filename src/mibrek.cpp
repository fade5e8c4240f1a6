/*
 * mibrek: write one value to an I/O port (an LPT port) through the port
 * library inpout32.dll, bound at run time so that the command always starts
 * and can say when the library is missing.
 *
 *	mibrek lpt_adr podatak
 */

#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

/* The library's port write: address first, value second, 16 bits each. */
typedef void (WINAPI *Out32Proc)(short, short);
/* Whether the library's kernel driver is open; without it Out32 drops every write. */
typedef BOOL (WINAPI *IsInpOutDriverOpenProc)(void);

/*
 * Reads a number where %i would, and keeps the low 16 bits of it, whatever
 * its length.  %i itself decides what is a number and where it ends, but
 * stores nothing: a number out of int's range has no defined value there.
 * Returns whether there was a number.
 */
static bool
read_low_16_bits(const char *arg, unsigned short *number)
{
	int end = -1;
	const char *digit, *stop;
	unsigned int base = 10, value = 0;
	bool negative;

	sscanf(arg, "%*i%n", &end);
	if (end < 0)
		return false;
	stop = arg + end;
	/* What %i took is white space, a sign, a prefix and digits of the base. */
	for (digit = arg; *digit == ' ' || (*digit >= '\t' && *digit <= '\r'); digit++)
		;
	negative = *digit == '-';
	if (*digit == '-' || *digit == '+')
		digit++;
	if (digit < stop && *digit == '0') {
		base = 8;
		if (digit + 1 < stop && (digit[1] == 'x' || digit[1] == 'X')) {
			base = 16;
			digit += 2;
		} else if (digit + 1 < stop && (digit[1] == 'b' || digit[1] == 'B')) {
			/* C23's %i, glibc's since 2.38, also reads 0b and binary digits. */
			base = 2;
			digit += 2;
		}
	}
	/* Unsigned arithmetic wraps, which keeps the low bits exact. */
	for (; digit < stop; digit++)
		value = value * base + static_cast<unsigned int>(*digit <= '9' ? *digit - '0' :
		    (*digit | 0x20) - 'a' + 10);
	*number = static_cast<unsigned short>(negative ? 0u - value : value);
	return true;
}

int
main(int argc, char *argv[])
{
	HMODULE lib;
	Out32Proc Out32;
	IsInpOutDriverOpenProc IsInpOutDriverOpen;
	unsigned short lpt_adr, podatak;

	lib = LoadLibraryA("inpout32.dll");
	if (lib == NULL) {
		printf("inpout32.dll kopirati u system32 direktorij.\n");
		return -1;
	}

	/* FARPROC only stands for "some function"; void (*)(void) converts quietly. */
	Out32 = reinterpret_cast<Out32Proc>(
	    reinterpret_cast<void (*)(void)>(GetProcAddress(lib, "Out32")));
	if (Out32 == NULL) {
		printf("GetProcAddress for Oup32 Failed.\n");
		return -1;
	}

	/* A library without that check (an older one, the Linux one) writes on its own. */
	IsInpOutDriverOpen = reinterpret_cast<IsInpOutDriverOpenProc>(
	    reinterpret_cast<void (*)(void)>(GetProcAddress(lib, "IsInpOutDriverOpen")));
	if (IsInpOutDriverOpen != NULL && !IsInpOutDriverOpen()) {
		printf("inpout32.dll upravljacki program nije otvoren.\n");
		return -1;
	}

	if (argc != 3) {
		fprintf(stderr, "potrebno je upisati ulazne parametre,\n"
		    " adresa porta i podatak koji se salje\n"
		    " mibrek lpt_adr podatak");
		exit(1);
	}
	if (!read_low_16_bits(argv[1], &lpt_adr)) {
		fprintf(stderr, "nije dobra adresa lpt porta\n");
		exit(1);
	}
	if (!read_low_16_bits(argv[2], &podatak)) {
		fprintf(stderr, "drugi parametar je dec ili hex broj\n");
		exit(1);
	}

	/* The 16 bits travel as they are, bit 15 as the sign. */
	Out32(static_cast<short>(lpt_adr), static_cast<short>(podatak));

	FreeLibrary(lib);
	return 0;
}
