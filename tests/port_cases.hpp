// The Linux port library's cases: the command with the real library, on machines that the kernel
// stand-in (doubles/kernel.c) makes of a few files. Each case says what reached which port, or why
// nothing did.
#pragma once

#include <string>
#include <vector>

// A file of the machine, under the stand-in's root: its path and content. A path that ends in
// ".errno" makes every open of the path before it (or of anything under it) fail with that errno.
struct MachineFile {
	std::string path, content;
};
using Machine = std::vector<MachineFile>;

inline Machine operator+(Machine a, const Machine &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// parportN as the kernel lists it, with its device node: base-addr holds BASE, then the ECP
// registers' base (BASE + 0x400 on a board's ECP port, elsewhere on a card's) or 0;
// devices/active the device that holds the port ("none" when none does).
inline Machine parport(int n, const std::string &base, const std::string &holder = "none",
		       const std::string &ecp_base = "0")
{
	const std::string dir = "proc/sys/dev/parport/parport" + std::to_string(n);
	return {{dir + "/base-addr", base + "\t" + ecp_base + "\n"},
		{dir + "/devices/active", holder + "\n"},
		{"dev/parport" + std::to_string(n), ""}};
}
// The kernel's list of parallel ports, without a port in it.
inline const Machine no_parports = {{"proc/sys/dev/parport/.keep", ""}};
inline const Machine dev_port = {{"dev/port", std::string(65536, '\x5a')}};
inline const Machine dev_port_refused = {{"dev/port.errno", "13"}};
// As the kernel writes it: character devices, then block devices, each "%3d %s\n".
inline const Machine ppdev_loaded = {{"proc/devices", "Character devices:\n  1 mem\n  4 /dev/vc/0\n 99 ppdev\n"
						       "180 usb\n\nBlock devices:\n  7 loop\n259 blkext\n"}};
inline const Machine ppdev_not_loaded = {{"proc/devices", "Character devices:\n  1 mem\n  4 /dev/vc/0\n180 usb\n"
							   "\nBlock devices:\n  7 loop\n259 blkext\n"}};
inline const Machine locked_down = {{"sys/kernel/security/lockdown", "none [integrity] confidentiality\n"}};
inline const Machine not_locked_down = {{"sys/kernel/security/lockdown", "[none] integrity confidentiality\n"}};
// The two parallel ports of a PC, as the kernel numbers them; the second is an ECP port.
inline const Machine two_ports = parport(0, "632") + parport(1, "888", "none", "1912") + ppdev_loaded;
// Two PCI cards' ports, at 0xb000 and 0xe010.
inline const Machine pci_ports = parport(2, "45056") + parport(3, "57360", "none", "57368") + ppdev_loaded;
// A device that isn't there; no device index left for a claim; the system's table of open files full.
inline const char *const enxio = "6", *const enospc = "28", *const enfile = "23";

// What the library's line gives as the cause: a fixed text and its parts.
struct Cause {
	const char *text = nullptr;
	std::vector<std::string> parts = {};
};

enum class Claim { free, sleeps };
// The signals that the command starts with: as they are, every one blocked, every one ignored.
enum class Signals { as_usual, blocked, ignored };

struct PortCase {
	const char *name;
	std::vector<std::string> args;
	Machine machine;
	const char *ioperm;       // "granted", or the errno it fails with
	std::string effects;      // what the stand-in saw reach a port, one line each
	Cause cause = {};         // of a refusal; none when the port was written
	std::string usb = {};     // the USB printer port that the refusal names
	Claim claim = Claim::free;
	Signals signals = Signals::as_usual;
	Machine settings = {};   // more of the stand-in's settings: reopen, claim's errno, timer_create
};

inline const char *const eperm = "1", *const enosys = "38";

inline const std::vector<PortCase> port_cases = {
	// ioperm first: the one port, whatever else there is.
	{"ioperm_writes_the_port", {"0x378", "0x41"}, dev_port + two_ports, "granted", "outb 0x378 0x41\n"},
	{"ioperm_writes_the_low_byte", {"0xd010", "0x1ff"}, dev_port, "granted", "outb 0xd010 0xff\n"},
	{"ioperm_port_with_bit_15", {"-1", "0"}, dev_port, "granted", "outb 0xffff 0x00\n"},

	// Then /dev/port, at the port's offset, before any driver.
	{"dev_port_writes_its_offset", {"0x378", "0x41"}, dev_port + two_ports, eperm, "dev/port 0x378 0x41\n"},
	{"dev_port_top_port", {"0xffff", "0x80"}, dev_port, enosys, "dev/port 0xffff 0x80\n"},
	{"dev_port_port_0", {"0", "7"}, dev_port, eperm, "dev/port 0x0 0x07\n"},

	// Then a parallel port's driver, for its data and control registers alone.
	{"driver_data_register", {"0x378", "0x41"}, dev_port_refused + two_ports, eperm, "parport1 data 0x41\n"},
	{"driver_other_port_data", {"0x278", "255"}, dev_port_refused + two_ports, eperm, "parport0 data 0xff\n"},
	{"driver_control_lines", {"0x37a", "0x0d"}, dev_port_refused + two_ports, eperm,
	 "parport1 direction forward\nparport1 control 0x0d\n"},
	{"driver_control_reverse", {"0x27a", "0x24"}, dev_port_refused + two_ports, eperm,
	 "parport0 direction reverse\nparport0 control 0x04\n"},
	{"driver_control_lines_alone", {"0x37a", "0xdf"}, dev_port_refused + two_ports, eperm,
	 "parport1 direction forward\nparport1 control 0x0f\n"},
	{"driver_status_register_refused", {"0x379", "1"}, dev_port_refused + two_ports + not_locked_down, eperm, "",
	 {"no_rights", {"Permission denied"}}},
	{"driver_under_lockdown", {"0x378", "0x55"}, dev_port_refused + two_ports + locked_down, eperm,
	 "parport1 data 0x55\n"},
	{"driver_base_at_top", {"0xfffe", "3"}, parport(0, "65534") + ppdev_loaded, eperm, "parport0 data 0x03\n"},
	{"driver_pci_card_data", {"0xe010", "0x81"}, dev_port_refused + pci_ports, eperm, "parport3 data 0x81\n"},
	// The old LPT1 of a display adapter's card, 0x3bc.
	{"driver_base_of_a_display_adapter", {"0x3bc", "0x18"}, dev_port_refused + parport(0, "956") + ppdev_loaded, eperm,
	 "parport0 data 0x18\n"},
	{"driver_pci_card_control", {"0xb002", "0x04"}, dev_port_refused + pci_ports, eperm,
	 "parport2 direction forward\nparport2 control 0x04\n"},
	// A port that is going away lists a base-addr that reads nothing.
	{"driver_past_a_port_going_away", {"0x378", "0x41"}, dev_port_refused + two_ports +
	 Machine{{"proc/sys/dev/parport/parport0/base-addr", ""}}, eperm, "parport1 data 0x41\n"},

	// What is no parallel port's register.
	{"base_at_top_wraps_to_no_port", {"0", "3"}, parport(0, "65534") + parport(1, "65535") + ppdev_loaded, enosys, "",
	 {"no_port_io"}},
	{"base_0_of_a_usb_bridge", {"2", "3"}, parport(0, "0") + ppdev_loaded, enosys, "", {"no_port_io"}},
	{"base_not_a_number", {"0x378", "3"}, parport(0, "-1") + parport(1, "x888") + ppdev_loaded, enosys, "",
	 {"no_port_io"}},
	{"base_past_16_bits", {"0x378", "3"}, parport(0, "66424") + ppdev_loaded, enosys, "", {"no_port_io"}},
	{"base_past_32_bits", {"0x378", "3"}, parport(0, "4294968184") + ppdev_loaded, enosys, "", {"no_port_io"}},
	{"ecp_base_is_no_port", {"0x778", "3"}, two_ports, enosys, "", {"no_port_io"}},

	// The raw ways' causes, of the way tried last.
	{"no_port_io", {"0xd010", "1"}, no_parports, enosys, "", {"no_port_io"}},
	{"no_parport_module", {"0x378", "1"}, {}, enosys, "", {"no_port_io"}},
	{"ioperm_refused_without_dev_port", {"0xd010", "1"}, no_parports + not_locked_down, eperm, "",
	 {"no_rights", {"Operation not permitted"}}},
	{"dev_port_refused", {"0xd010", "1"}, dev_port_refused + no_parports, enosys, "",
	 {"no_rights", {"Permission denied"}}},
	{"dev_port_other_error", {"0xd010", "1"}, Machine{{"dev/port.errno", "6"}} + no_parports, eperm, "",
	 {nullptr, {"No such device or address"}}},
	{"dev_port_other_error_under_lockdown", {"0xd010", "1"}, Machine{{"dev/port.errno", "19"}} + no_parports +
	 locked_down, enosys, "", {nullptr, {"No such device"}}},
	{"locked_down", {"0xd010", "1"}, dev_port_refused + no_parports + locked_down, eperm, "",
	 {"locked_down", {"integrity"}}},
	{"usb_printer_port_named", {"0xd010", "1"}, Machine{{"dev/usb/lp0", ""}} + no_parports, enosys, "",
	 {"no_port_io"}, "/dev/usb/lp0"},
	{"usb_devices_other_than_printers", {"0xd010", "1"}, Machine{{"dev/usb/hiddev0", ""}, {"dev/usb/legousbtower0", ""}} +
	 no_parports, enosys, "", {"no_port_io"}},
	{"parport_list_hidden", {"0xd010", "1"}, Machine{{"proc/sys.errno", "2"}}, eperm, "",
	 {"no_parport_list", {"No such file or directory", "Operation not permitted"}}},
	{"parport_list_refused", {"0x378", "1"}, Machine{{"proc/sys/dev/parport.errno", "13"}} + dev_port_refused, eperm,
	 "", {"no_parport_list", {"Permission denied", "Permission denied"}}},

	// The driver's causes.
	// A parallel port's register gets no word on a USB printer port.
	{"group_lp", {"0x378", "1"}, dev_port_refused + two_ports + Machine{{"dev/parport1.errno", "13"}, {"dev/usb/lp0", ""}},
	 eperm, "", {"group_lp", {"1", "Permission denied"}}},
	{"group_lp_not_permitted", {"0x27a", "1"}, dev_port_refused + two_ports +
	 Machine{{"dev/parport0.errno", "1"}, {"dev/usb/lp0", ""}}, eperm, "", {"group_lp", {"0", "Operation not permitted"}}},
	// A node without ppdev (a static /dev, a container given the host's nodes), a port that went away
	// or no room when claimed, no more files open after an interrupted claim: no wait, the system's
	// words.
	{"node_without_driver", {"0x378", "1"}, dev_port_refused + two_ports + Machine{{"dev/parport1.errno", enxio}},
	 eperm, "", {"parport_error", {"1", "No such device or address"}}},
	{"claim_of_a_port_gone", {"0x378", "1"}, dev_port_refused + two_ports, eperm, "",
	 {"parport_error", {"1", "No such device or address"}}, {}, Claim::free, Signals::as_usual, {{"claim", enxio}}},
	{"claim_without_room", {"0x37a", "1"}, dev_port_refused + two_ports, eperm, "",
	 {"parport_error", {"1", "No space left on device"}}, {}, Claim::free, Signals::as_usual, {{"claim", enospc}}},
	{"reopen_after_interrupted_claim_fails", {"0x378", "1"}, dev_port_refused + two_ports, eperm, "waited 1 s\n",
	 {"parport_error", {"1", "Too many open files in system"}}, {}, Claim::sleeps, Signals::as_usual,
	 {{"reopen", enfile}}},
	// Without a timer of its own the claim could sleep without bound: the port is not claimed.
	{"no_timer_for_the_claim", {"0x378", "1"}, dev_port_refused + two_ports, eperm, "",
	 {"parport_error", {"1", "Resource temporarily unavailable"}}, {}, Claim::free, Signals::as_usual,
	 {{"timer_create", "11"}}},
	{"no_ppdev", {"0x378", "1"}, dev_port_refused + ppdev_not_loaded + parport(1, "888") +
	 Machine{{"dev/parport1.errno", "2"}}, eperm, "", {"no_ppdev", {"1"}}},
	{"no_ppdev_node", {"0x378", "1"}, dev_port_refused + ppdev_loaded + parport(1, "888") +
	 Machine{{"dev/parport1.errno", "2"}}, eperm, "", {"no_ppdev_node", {"1"}}},
	{"no_ppdev_or_node", {"0x378", "1"}, dev_port_refused + parport(1, "888") + Machine{{"dev/parport1.errno", "2"}},
	 eperm, "", {"no_ppdev_or_node", {"1"}}},

	// A port that another device holds is waited for, looking at it often, and written once it is free;
	// after 5 s by the clock it is refused.
	{"held_briefly", {"0x378", "0x33"}, dev_port_refused + parport(1, "888", "lp") + ppdev_loaded, eperm,
	 "parport1 data 0x33\nwaited 0 s\n", {}, {}, Claim::free, Signals::as_usual, {{"released_after", "300"}}},
	{"held", {"0x378", "1"}, dev_port_refused + parport(1, "888", "lp") + ppdev_loaded, eperm, "waited 5 s\n",
	 {"held", {"1", "lp"}}},
	{"held_by_one_that_slipped_in", {"0x37a", "1"}, dev_port_refused + two_ports, eperm, "waited 5 s\n",
	 {"not_free", {"1"}}, {}, Claim::sleeps},
	{"held_with_every_signal_blocked", {"0x378", "1"}, dev_port_refused + two_ports, eperm, "waited 5 s\n",
	 {"not_free", {"1"}}, {}, Claim::sleeps, Signals::blocked},
	{"held_with_every_signal_ignored", {"0x378", "1"}, dev_port_refused + two_ports, eperm, "waited 5 s\n",
	 {"not_free", {"1"}}, {}, Claim::sleeps, Signals::ignored},
};
