// Starts the built command as a process, once per case, in a folder of its own, and checks the
// exact bytes on both streams, the exit status and what the port library recorded.
//
//	run_cases [gtest flags] --texts=FILE --command=FILE --recording=FILE --without-out32=FILE
//	          --driver-closed=FILE --driver-open=FILE [--preload=FILE] [--library=FILE --kernel=FILE]
//	          [--musl] [--launcher=FILE]... [--windows] [--random-runs=N] [--seed=N] [--scratch=DIR]
//
// --texts names the tests' file of fixed texts, which holds the command's messages.
// --preload puts a library in LD_PRELOAD (the dlclose spy that lets the doubles see FreeLibrary).
// --library and --kernel name the Linux port library and the kernel's stand-in, which its cases
// preload instead.
// --scratch names the folder where each run gets a folder of its own (made if missing; the
// temporary folder by default), which must let programs run: the build tree, as a rule.
// --musl expects the command's C library to be musl, which reads some numbers otherwise.
// --launcher runs the command through another program (the Wine loader). --windows expects a
// Windows build: text streams end lines with \r\n, WINEPATH holds the library search path, a
// command line holds at most 32767 characters, and the start-up code expands wildcards.

#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cases.hpp"
#include "port_cases.hpp"

extern char **environ;

// Names a case in gtest's messages, which otherwise dump its bytes.
static void PrintTo(const Case &c, std::ostream *os)
{
	*os << c.name;
}

static void PrintTo(const PortCase &c, std::ostream *os)
{
	*os << c.name;
}

namespace {

namespace fs = std::filesystem;

struct Target {
	fs::path command;
	std::map<Library, fs::path> libraries;
	std::vector<std::string> launcher;
	std::string preload;
	fs::path port_library, kernel;
	fs::path scratch;
	bool musl = false;
	bool windows = false;
	std::map<std::string, std::string, std::less<>> texts;
	std::string path_variable = "LD_LIBRARY_PATH";
	size_t long_argument = 65536;
	int random_runs = 500;  // per shard
	unsigned seed = 1;
} target;

// The longest that one run of the command may take, on a busy machine and under the sanitizers.
const int run_seconds = 120;

struct Output {
	std::string out, err;
	int status;
};

std::string text_stream(std::string_view text)
{
	std::string result;
	for (char c : text) {
		if (c == '\n' && target.windows)
			result += '\r';
		result += c;
	}
	return result;
}

// A message of the fixed texts, as the command's text stream writes it.
std::string message(std::string_view name)
{
	auto text = target.texts.find(name);
	if (text == target.texts.end())
		throw std::runtime_error("no fixed text " + std::string(name));
	return text_stream(text->second);
}

// A fixed text with its parts, as printf fills in its %s.
std::string message(std::string_view name, const std::vector<std::string> &parts)
{
	std::string text = message(name), result;
	size_t part = 0;
	for (size_t i = 0; i < text.size(); i++) {
		if (text.compare(i, 2, "%s") == 0 && part < parts.size()) {
			result += parts[part++];
			i++;
		} else {
			result += text[i];
		}
	}
	return result;
}

// The messages, with their streams and statuses; -1 from main is 255 to the parent.
Output expected_output(Outcome outcome)
{
	switch (outcome) {
	case Outcome::written:
		return {"", "", 0};
	case Outcome::no_library:
		return {message("no_library"), "", 255};
	case Outcome::no_out32:
		return {message("no_out32"), "", 255};
	case Outcome::driver_closed:
		return {message("driver_closed"), "", 255};
	case Outcome::usage:
		return {"", message("usage"), 1};
	case Outcome::bad_address:
		return {"", message("bad_address"), 1};
	case Outcome::bad_value:
		return {"", message("bad_value"), 1};
	}
	abort();
}

// The fixed texts: lines of a name, a tab and the text, where \n stands for a line break.
void read_texts(const fs::path &file)
{
	std::ifstream in(file);
	if (!in)
		throw std::runtime_error("can't read " + file.string());
	std::string line;
	while (std::getline(in, line)) {
		size_t tab = line.find('\t');
		if (line.empty() || line[0] == '#' || tab == std::string::npos)
			continue;
		std::string text;
		for (size_t i = tab + 1; i < line.size(); i++) {
			if (line.compare(i, 2, "\\n") == 0) {
				text += '\n';
				i++;
			} else {
				text += line[i];
			}
		}
		target.texts[line.substr(0, tab)] = text;
	}
}

// What a recording library logs over a run that loaded it.
std::string expected_log(const Expect &expect)
{
	if (expect.outcome != Outcome::written)
		return "exit\n";
	return "Out32 " + std::to_string(expect.port) + " " + std::to_string(expect.value) +
	       "\nFreeLibrary\n";
}

std::optional<std::string> read_file(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	if (!in)
		return std::nullopt;
	std::ostringstream content;
	content << in.rdbuf();
	return content.str();
}

// How a run starts, where it differs from the usual: what is preloaded instead of --preload, more
// environment, and the signals blocked or ignored.
struct Launch {
	std::optional<std::string> preload;
	std::vector<std::string> env;
	Signals signals = Signals::as_usual;
};

// A folder per run: bin/ holds the command and maybe a library beside it, path/ is on the
// library search path, work/ is the working directory and always holds a recording library.
class Sandbox {
public:
	Sandbox()
	{
		fs::create_directories(target.scratch);
		std::string pattern = (target.scratch / "mibrek-XXXXXX").string();
		if (mkdtemp(pattern.data()) == nullptr)
			throw fs::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
		root = pattern;
		for (const char *dir : {"bin", "path", "work"})
			fs::create_directory(root / dir);
		fs::copy_file(target.command, bin() / target.command.filename());
		place(Library::recording, work());
	}
	~Sandbox()
	{
		if (::testing::Test::HasFailure())
			fprintf(stderr, "kept %s\n", root.c_str());
		else
			fs::remove_all(root);
	}
	Sandbox(const Sandbox &) = delete;
	Sandbox &operator=(const Sandbox &) = delete;

	fs::path bin() const { return root / "bin"; }
	fs::path machine() const { return root / "machine"; }
	fs::path path() const { return root / "path"; }
	fs::path work() const { return root / "work"; }

	void place(Library library, const fs::path &dir) const
	{
		if (library != Library::none)
			fs::copy_file(target.libraries.at(library), dir / "inpout32.dll",
				      fs::copy_options::overwrite_existing);
	}

	static std::optional<std::string> log(const fs::path &dir) { return read_file(dir / "inpout32.log"); }

	// Wine now and then ends a program before it has started, with status 1 and no output (3 times
	// in some 9,000 runs here, whatever the arguments), which the command itself never does: every
	// way it ends with 1 prints a message. Such a run is made once more.
	// search_path: the library search path's value, if it is set at all.
	Output run(const std::vector<std::string> &args, const std::optional<std::string> &search_path,
		   const Launch &launch = {}) const
	{
		Output got = run_once(args, search_path, launch);
		if (!target.launcher.empty() && got.status == 1 && got.out.empty() && got.err.empty() &&
		    !log(bin()) && !log(path()) && !log(work())) {
			fprintf(stderr, "the launcher ended the command before it started; once more\n");
			got = run_once(args, search_path, launch);
		}
		return got;
	}

private:
	Output run_once(const std::vector<std::string> &args, const std::optional<std::string> &search_path,
			const Launch &launch) const
	{
		std::vector<std::string> argv = target.launcher;
		argv.push_back((bin() / target.command.filename()).string());
		argv.insert(argv.end(), args.begin(), args.end());

		std::vector<std::string> env;
		for (char **var = environ; *var != nullptr; var++)
			if (!std::string_view(*var).starts_with(target.path_variable + "=") &&
			    !std::string_view(*var).starts_with("LD_PRELOAD="))
				env.emplace_back(*var);
		if (search_path)
			env.push_back(target.path_variable + "=" + *search_path);
		// The loader splits LD_PRELOAD at spaces, which a path of the tree may hold: the command
		// gets the library as a descriptor of ours, through a path of its own that holds none.
		const std::string &preload = launch.preload ? *launch.preload : target.preload;
		int preload_fd = -1;
		if (!preload.empty()) {
			if ((preload_fd = open(preload.c_str(), O_RDONLY)) == -1)
				throw fs::filesystem_error("open", preload, std::error_code(errno, std::generic_category()));
			env.push_back("LD_PRELOAD=/proc/self/fd/" + std::to_string(preload_fd));
		}
		env.insert(env.end(), launch.env.begin(), launch.env.end());

		const fs::path out = root / "stdout", err = root / "stderr";
		std::vector<char *> c_argv, c_env;
		for (auto &arg : argv)
			c_argv.push_back(arg.data());
		c_argv.push_back(nullptr);
		for (auto &var : env)
			c_env.push_back(var.data());
		c_env.push_back(nullptr);

		// posix_spawn, not fork: copying a sanitizer-sized address space costs more than the run.
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		posix_spawn_file_actions_addchdir_np(&actions, work().c_str());
		posix_spawnattr_t attributes;
		posix_spawnattr_init(&attributes);
		if (launch.signals == Signals::blocked) {
			sigset_t all;
			sigfillset(&all);
			posix_spawnattr_setsigmask(&attributes, &all);
			posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
		}
		// What is ignored stays ignored across exec: ours, for the spawn.
		std::map<int, struct sigaction> ours;
		for (int number = 1; launch.signals == Signals::ignored && number < NSIG; number++) {
			struct sigaction ignore = {};
			ignore.sa_handler = SIG_IGN;
			if (number != SIGKILL && number != SIGSTOP && number != SIGCHLD && number != SIGSEGV &&
			    sigaction(number, &ignore, &ours[number]) != 0)
				ours.erase(number);
		}
		pid_t pid;
		int error = posix_spawn(&pid, c_argv[0], &actions, &attributes, c_argv.data(), c_env.data());
		for (const auto &[number, action] : ours)
			sigaction(number, &action, nullptr);
		posix_spawn_file_actions_destroy(&actions);
		posix_spawnattr_destroy(&attributes);
		if (preload_fd != -1)
			close(preload_fd);
		int status = 0;
		if (error != 0)
			throw fs::filesystem_error("posix_spawn", argv[0], std::error_code(error, std::generic_category()));
		// A run that never ends is ended, and fails, by the clock: else it would outlive this runner
		// when CTest's timeout ends it, and go on using the machine.
		const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
		pollfd ended = {pidfd, POLLIN, 0};
		bool timed_out = pidfd != -1 && poll(&ended, 1, run_seconds * 1000) == 0;
		if (timed_out)
			kill(pid, SIGKILL);
		if (pidfd != -1)
			close(pidfd);
		if (waitpid(pid, &status, 0) != pid)
			throw fs::filesystem_error("waitpid", std::error_code(errno, std::generic_category()));
		if (timed_out)
			ADD_FAILURE() << "the run did not end within " << run_seconds << " s, and was ended";
		return {read_file(out).value_or("<none>"), read_file(err).value_or("<none>"),
			WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
	}

	fs::path root;
};

// Whether the command's %i is C23's, which reads base 2 after 0b or 0B: glibc's since 2.38 (the
// command is built as this runner is, on the same glibc), not musl's nor msvcrt's.
bool reads_c23()
{
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 38)
	return !target.musl && !target.windows;
#else
	return false;
#endif
}

class Cases : public ::testing::TestWithParam<Case> {};

TEST_P(Cases, Run)
{
	const Case &c = GetParam();
	Sandbox box;
	box.place(c.beside, box.bin());
	box.place(c.on_path, box.path());

	Output got = box.run(c.args, c.on_path != Library::none ? std::optional(box.path().string()) : std::nullopt);

	const Expect &expect = target.musl && c.on_musl ? *c.on_musl : reads_c23() && c.on_c23 ? *c.on_c23 : c.expect;
	Output want = expected_output(expect.outcome);
	EXPECT_EQ(got.out, want.out);
	EXPECT_EQ(got.err, want.err);
	EXPECT_EQ(got.status, want.status);

	// Only the library that the command should have found records anything.
	const bool beside_loads = c.beside != Library::none;
	const bool path_loads = !beside_loads && c.on_path != Library::none;
	auto want_log = [&](bool loads) -> std::optional<std::string> {
		return loads ? std::optional(expected_log(expect)) : std::nullopt;
	};
	EXPECT_EQ(Sandbox::log(box.bin()), want_log(beside_loads)) << "library beside the command";
	EXPECT_EQ(Sandbox::log(box.path()), want_log(path_loads)) << "library on the search path";
	EXPECT_EQ(Sandbox::log(box.work()), std::nullopt) << "library in the working directory";
}

INSTANTIATE_TEST_SUITE_P(Table, Cases, ::testing::ValuesIn(cases),
			 [](const auto &param) { return std::string(param.param.name); });

// What reached a port: the stand-in's log, then each byte of /dev/port that changed.
std::string effects(const fs::path &machine)
{
	std::string seen = read_file(machine / "log").value_or("");
	std::optional<std::string> port = read_file(machine / "root/dev/port");
	for (size_t offset = 0; port && offset < port->size(); offset++) {
		if ((*port)[offset] != '\x5a') {
			char line[64];
			snprintf(line, sizeof line, "dev/port 0x%zx 0x%02x\n", offset,
				 static_cast<unsigned char>((*port)[offset]));
			seen += line;
		}
	}
	return seen;
}

class PortCases : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortCases, Run)
{
	const PortCase &c = GetParam();
	if (target.kernel.empty())
		GTEST_SKIP() << "the Linux port library's cases take --library and --kernel";
	Sandbox box;
	fs::copy_file(target.port_library, box.bin() / "inpout32.dll");
	const fs::path machine = box.machine();
	fs::create_directories(machine / "root/proc/sys/dev");
	for (const MachineFile &file : c.machine) {
		fs::create_directories((machine / "root" / file.path).parent_path());
		std::ofstream(machine / "root" / file.path, std::ios::binary) << file.content;
	}
	std::ofstream(machine / "ioperm") << c.ioperm << "\n";
	if (c.claim == Claim::sleeps)
		std::ofstream(machine / "claim") << "sleeps\n";
	for (const MachineFile &setting : c.settings)
		std::ofstream(machine / setting.path) << setting.content << "\n";

	Output got = box.run(c.args, std::nullopt,
			     {target.kernel.string(), {"MIBREK_MACHINE=" + machine.string()}, c.signals});

	std::string err;
	if (c.cause.text != nullptr || !c.cause.parts.empty()) {
		std::string cause = c.cause.text != nullptr ? message(c.cause.text, c.cause.parts) : c.cause.parts[0];
		if (!c.usb.empty())
			cause += message("usb_printer", {c.usb});
		char address[16];
		snprintf(address, sizeof address, "0x%x", static_cast<unsigned>(std::stoi(c.args[0], nullptr, 0)) & 0xffff);
		err = message("refused", {address, cause});
	}
	EXPECT_EQ(got.out, "");
	EXPECT_EQ(got.err, err);
	EXPECT_EQ(got.status, err.empty() ? 0 : 255);
	EXPECT_EQ(effects(machine), c.effects);
}

INSTANTIATE_TEST_SUITE_P(Table, PortCases, ::testing::ValuesIn(port_cases),
			 [](const auto &param) { return std::string(param.param.name); });

// Windows programs expand wildcards in their own start-up code; elsewhere the shell does it.
TEST(Wildcards, ExpandedOnlyOnWindows)
{
	Sandbox box;
	box.place(Library::recording, box.bin());
	fs::copy_file(target.libraries.at(Library::without_out32), box.work() / "other.dll");

	Output got = box.run({"*.dll", "255"}, std::nullopt);

	// inpout32.dll and other.dll make three arguments.
	Output want = expected_output(target.windows ? Outcome::usage : Outcome::bad_address);
	EXPECT_EQ(got.out, want.out);
	EXPECT_EQ(got.err, want.err);
	EXPECT_EQ(got.status, want.status);
	EXPECT_EQ(Sandbox::log(box.bin()), std::optional<std::string>("exit\n"));
}

// Windows searches PATH for a library too, where a relative entry reaches into the working
// directory; the command keeps only the absolute ones. On Linux the library path is the dynamic
// loader's, which the user sets before the command starts.
TEST(SearchPath, RelativeEntriesReachNoLibrary)
{
	if (!target.windows)
		GTEST_SKIP() << "Windows alone searches PATH";
	for (const char *entry : {".", "tools", ".;tools"}) {
		SCOPED_TRACE(std::string("search path ") + entry);
		Sandbox box;
		fs::create_directory(box.work() / "tools");
		box.place(Library::recording, box.work() / "tools");

		Output got = box.run({"0x378", "255"}, entry);

		Output want = expected_output(Outcome::no_library);
		EXPECT_EQ(got.out, want.out);
		EXPECT_EQ(got.err, want.err);
		EXPECT_EQ(got.status, want.status);
		EXPECT_EQ(Sandbox::log(box.work()), std::nullopt);
		EXPECT_EQ(Sandbox::log(box.work() / "tools"), std::nullopt);
	}
}

// Random argument vectors: whatever the bytes, the run ends as the arguments alone say, and the
// port is written exactly once, with what they say, exactly when it reports success.
std::string random_argument(std::mt19937 &rng)
{
	static constexpr std::string_view numberish = " \t+-0123456789abcdefxX8g";
	std::uniform_int_distribution<int> percent(0, 99);
	int roll = percent(rng);
	size_t length = roll < 10 ? 0 : roll < 12 ? target.long_argument : roll < 80 ? rng() % 16 + 1 : rng() % 256 + 1;
	bool number_like = percent(rng) < 70;
	// A Windows program gets its arguments through the system's code page, which turns bytes past
	// ASCII into others (Wine in a C locale drops their top bit): it is given ASCII alone.
	const unsigned top = target.windows ? 127 : 255;
	std::string arg(length, ' ');
	for (char &c : arg)
		c = number_like ? numberish[rng() % numberish.size()] : static_cast<char>(rng() % top + 1);
	// Most number-like arguments should start like a number, or few runs would get as far as the write.
	if (number_like && length > 0 && percent(rng) < 70)
		arg[0] = static_cast<char>('0' + rng() % 10);
	return arg;
}

// A number as %i reads it, worked out here apart from the command, and its low 16 bits: white
// space, a sign, then base 16 after 0x or 0X, base 8 after a 0, else base 10, up to the first
// character that is no digit of the base. No digit is no number; a 0x without a hex digit after it
// is the number 0 to glibc and msvcrt, and no number to musl; C23's %i also reads base 2 after 0b
// or 0B (reads_c23).
std::optional<short> number_read(std::string_view arg)
{
	const bool reads_binary = reads_c23();
	auto digit = [](char c, int base) {
		int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 :
			    c >= 'A' && c <= 'F' ? c - 'A' + 10 : base;
		return value < base ? value : -1;
	};
	size_t i = arg.find_first_not_of(" \t\n\v\f\r");
	if (i == std::string_view::npos)
		return std::nullopt;
	arg.remove_prefix(i);
	const bool negative = arg.starts_with('-');
	if (arg.starts_with('-') || arg.starts_with('+'))
		arg.remove_prefix(1);
	int base = 10;
	if (arg.starts_with("0x") || arg.starts_with("0X")) {
		if (arg.size() > 2 && digit(arg[2], 16) >= 0) {
			base = 16;
			arg.remove_prefix(2);
		} else if (target.musl) {
			return std::nullopt;
		} else {
			return 0;
		}
	} else if (reads_binary && (arg.starts_with("0b") || arg.starts_with("0B")) && arg.size() > 2 &&
		   digit(arg[2], 2) >= 0) {
		base = 2;
		arg.remove_prefix(2);
	} else if (arg.starts_with('0')) {
		base = 8;
	}
	if (arg.empty() || digit(arg[0], base) < 0)
		return std::nullopt;
	uint16_t low = 0;
	for (size_t d = 0; d < arg.size() && digit(arg[d], base) >= 0; d++)
		low = static_cast<uint16_t>(low * base + digit(arg[d], base));
	return static_cast<short>(negative ? -low : low);
}

// The arguments as a trace shows them: quoted, other bytes than printable ASCII as \xNN, and the
// first 60 bytes of a long one.
std::string shown(const std::vector<std::string> &args)
{
	std::string text;
	for (const std::string &arg : args) {
		text += " \"";
		for (size_t i = 0; i < arg.size() && i < 60; i++) {
			const unsigned char c = static_cast<unsigned char>(arg[i]);
			char escaped[8];
			snprintf(escaped, sizeof escaped, "\\x%02x", c);
			text += c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? std::string(1, static_cast<char>(c)) : escaped;
		}
		text += arg.size() > 60 ? "\"..." : "\"";
	}
	return text;
}

// How a run with these arguments must end, from the arguments alone.
Expect expected_for(const std::vector<std::string> &args)
{
	if (args.size() != 2)
		return fails(Outcome::usage);
	std::optional<short> port = number_read(args[0]), value = number_read(args[1]);
	if (!port)
		return fails(Outcome::bad_address);
	if (!value)
		return fails(Outcome::bad_value);
	return written(*port, *value);
}

class Random : public ::testing::TestWithParam<unsigned> {};

TEST_P(Random, ArgumentVectors)
{
	const unsigned seed = target.seed + GetParam();
	Sandbox box;
	box.place(Library::recording, box.bin());
	std::mt19937 rng(seed);
	int successes = 0;

	for (int i = 0; i < target.random_runs; i++) {
		std::vector<std::string> args(rng() % 4 == 0 ? rng() % 6 : 2);
		for (auto &arg : args)
			arg = random_argument(rng);
		SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i) + ", arguments" +
			     shown(args));
		fs::remove(box.bin() / "inpout32.log");

		Output got = box.run(args, std::nullopt);

		const Expect expect = expected_for(args);
		const Output want = expected_output(expect.outcome);
		EXPECT_EQ(got.out, want.out);
		EXPECT_EQ(got.err, want.err);
		EXPECT_EQ(got.status, want.status);
		EXPECT_EQ(Sandbox::log(box.bin()), expected_log(expect));
		successes += expect.outcome == Outcome::written;
		if (HasFailure())
			break;
	}
	// A run that never succeeds would prove nothing about the write.
	EXPECT_GT(successes, target.random_runs / 10);
	printf("%d runs, %d successes, seed %u\n", target.random_runs, successes, seed);
}

// Shards with seeds of their own, so that CTest can run them side by side.
INSTANTIATE_TEST_SUITE_P(Shards, Random, ::testing::Range(0u, 4u));

// The command in a folder near the length of path that the system takes (PATH_MAX): the library
// beside it is loaded while its path fits, and otherwise none is, and nothing is written past
// the end of a path. `folder` is the folder's length, that of the library's path less
// "/inpout32.dll" or of the command's less "/mibrek". Of a command whose path takes PATH_MAX
// bytes or more, the kernel tells no name (readlink fails with ENAMETOOLONG).
struct DeepFolder {
	const char *name;
	size_t folder;
	Outcome outcome;
};

const size_t path_max = PATH_MAX, library_path = sizeof "/inpout32.dll" - 1, command_path = sizeof "/mibrek" - 1;
const std::vector<DeepFolder> deep_folders = {
	{"library_path_fits", path_max - 1 - library_path, Outcome::written},
	{"library_path_one_too_long", path_max - library_path, Outcome::no_library},
	{"command_path_fits_library_path_not", path_max - 1 - command_path, Outcome::no_library},
	{"command_path_of_path_max", path_max - command_path, Outcome::no_library},
	{"command_path_past_path_max", path_max + 200, Outcome::no_library},
};

void PrintTo(const DeepFolder &c, std::ostream *os)
{
	*os << c.name;
}

class DeepFolders : public ::testing::TestWithParam<DeepFolder> {
protected:
	// Runs the command of the sandbox's bin/, which is the deep folder.
	void run_deep(const DeepFolder &c)
	{
		Output got = box.run({"0x378", "255"}, std::nullopt);
		// A sanitizer can't read so long a name either, and says so.
		static const std::regex sanitizer_warning("==[0-9]+==WARNING: reading executable name failed[^\n]*\n");
		got.err = std::regex_replace(got.err, sanitizer_warning, "");
		const Expect expect = c.outcome == Outcome::written ? written(888, 255) : fails(c.outcome);
		Output want = expected_output(expect.outcome);
		EXPECT_EQ(got.out, want.out);
		EXPECT_EQ(got.err, want.err);
		EXPECT_EQ(got.status, want.status);
		EXPECT_EQ(Sandbox::log(box.bin()),
			  c.outcome == Outcome::written ? std::optional(expected_log(expect)) : std::nullopt);
	}

	Sandbox box;
};

TEST_P(DeepFolders, Run)
{
	const DeepFolder &c = GetParam();
	if (!target.launcher.empty() || target.command.filename() != "mibrek")
		GTEST_SKIP() << "a Linux build's folders alone";
	// A path past PATH_MAX can't be named at once: it is reached through symbolic links ("hops")
	// that each stand for a part of it, and bin/ becomes a link to its end.
	// A file system that names each file by its whole path (FUSE's, as reprotest's disorderfs)
	// holds none that long: there the case is skipped, saying so.
	const fs::path top = fs::canonical(box.bin().parent_path());
	std::vector<fs::path> made;
	std::string real = top.string();
	fs::path here = top;
	std::error_code error;
	for (int hop = 0; !error && real.size() < c.folder; hop++) {
		if (here.string().size() > 3000) {
			fs::create_directory_symlink(here, top / ("hop" + std::to_string(hop)));
			here = top / ("hop" + std::to_string(hop));
		}
		const size_t left = c.folder - real.size();
		const size_t length = left > 256 ? 200 : left - 1;
		const std::string name(length, 'd');
		here /= name;
		real += "/" + name;
		if (fs::create_directory(here, error))
			made.push_back(here);
	}
	if (!error) {
		fs::remove_all(box.bin());
		fs::create_directory_symlink(here, box.bin());
		fs::copy_file(target.command, box.bin() / "mibrek", error);
	}
	if (!error)
		fs::copy_file(target.libraries.at(Library::recording), box.bin() / "inpout32.dll", error);
	if (error && error != std::errc::filename_too_long)
		throw fs::filesystem_error("making a deep folder", here, error);
	if (!error) {
		ASSERT_EQ(real.size(), c.folder);
		run_deep(c);
	}

	// Taken down from the end, each part through its hop, as no path names the whole.
	if (fs::is_symlink(box.bin())) {
		std::error_code absent;
		for (const char *file : {"mibrek", "inpout32.dll", "inpout32.log"})
			fs::remove(box.bin() / file, absent);
		fs::remove(box.bin());
	}
	for (auto dir = made.rbegin(); dir != made.rend(); dir++)
		fs::remove(*dir);
	fs::create_directories(box.bin());
	if (error)
		GTEST_SKIP() << "this file system holds no file in a folder " << c.folder << " bytes long: " << error.message();
}

INSTANTIATE_TEST_SUITE_P(Table, DeepFolders, ::testing::ValuesIn(deep_folders),
			 [](const auto &param) { return std::string(param.param.name); });

bool option(std::string_view arg, std::string_view name, std::string &value)
{
	if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=')
		return false;
	value = arg.substr(name.size() + 1);
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	::testing::InitGoogleTest(&argc, argv);
	target.scratch = fs::temp_directory_path();
	for (int i = 1; i < argc; i++) {
		std::string_view arg = argv[i];
		std::string value;
		if (option(arg, "--texts", value))
			read_texts(value);
		else if (option(arg, "--command", value))
			target.command = fs::absolute(value);
		else if (option(arg, "--recording", value))
			target.libraries[Library::recording] = fs::absolute(value);
		else if (option(arg, "--without-out32", value))
			target.libraries[Library::without_out32] = fs::absolute(value);
		else if (option(arg, "--driver-closed", value))
			target.libraries[Library::driver_closed] = fs::absolute(value);
		else if (option(arg, "--driver-open", value))
			target.libraries[Library::driver_open] = fs::absolute(value);
		else if (option(arg, "--preload", value))
			target.preload = fs::absolute(value).string();
		else if (option(arg, "--library", value))
			target.port_library = fs::absolute(value);
		else if (option(arg, "--kernel", value))
			target.kernel = fs::absolute(value);
		else if (option(arg, "--scratch", value))
			target.scratch = fs::absolute(value);
		else if (arg == "--musl")
			target.musl = true;
		else if (option(arg, "--launcher", value))
			target.launcher.push_back(value);
		else if (option(arg, "--random-runs", value))
			target.random_runs = std::stoi(value);
		else if (option(arg, "--seed", value))
			target.seed = static_cast<unsigned>(std::stoul(value));
		else if (arg == "--windows") {
			target.windows = true;
			target.path_variable = "WINEPATH";
			target.long_argument = 5000;  // five of them still fit on one command line
		}
		else {
			fprintf(stderr, "run_cases: unknown argument %s\n", argv[i]);
			return 2;
		}
	}
	return RUN_ALL_TESTS();
}
