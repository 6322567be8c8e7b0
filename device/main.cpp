// pool-device: the simulated device as a program, driven by a script or by a person.
#include "device/Commands.h"
#include "device/DeviceDirectory.h"
#include "device/Simulator.h"
#include "platform/base/PlatformError.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TextBridge.h"
#include "platform/locale/DeviceLocale.h"

#include <malloc.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Usage =
    "usage: pool-device [--device DIR] [--script FILE] [--locale ID] [--fresh]\n"
    "                   [--with-sample-service | --service-port N [--service-certificate PEM]]\n"
    "Runs the pool monitor on a simulated device. The account service is a sample service in\n"
    "this process, or one run apart (sample-service prints its port and certificate file).\n"
    "Commands come from the script, else from standard input, one per line ('#' starts a\n"
    "comment line):\n  ";
constexpr std::string_view Prompt = "pool-device> ";
constexpr std::string_view Greeting = "The simulated device is on. Type show to see the screen, quit to end.";
constexpr std::string_view NoServiceNote =
    "pool-device: no account service is set (--with-sample-service or --service-port N): "
    "every refresh will fail";
constexpr std::string_view NoCertificateNote =
    "pool-device: no --service-certificate: the device trusts only the system's certificates, "
    "which a sample service's is not";

struct Arguments {
    std::optional<std::filesystem::path> device;
    std::optional<std::filesystem::path> script;
    int servicePort = 0;
    std::optional<std::filesystem::path> serviceCertificate;
    bool sampleService = false;
    std::string locale;
    bool fresh = false;
};

int Mistake(const std::string& what)
{
    std::cerr << "pool-device: " << what << "\n" << Usage << Device::CommandSummary << "\n";
    return 2;
}

bool ReadPort(std::string_view text, int& port)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

// Foundation reads every argument as UTF-8 text when it starts, and a path or a locale name
// reaches it as a native string: other bytes would stop it inside its own start-up.
std::string NotUtf8(std::string_view what, std::string_view text)
{
    std::string message = Foundation::NotUtf8Message(what, text);
    if (message.empty()) return {};
    return message + "; the device takes directory, file and locale names in UTF-8 only";
}

// Foundation takes every environment variable as UTF-8 text when it starts, and stops on one that
// is not. PWD and OLDPWD only record working directories, which the device never reads (a path
// it is given is made absolute), so in a directory whose name is not UTF-8 the device starts
// itself again without them: GNUstep reads the environment the process began with, which
// unsetenv does not change. Every other variable is left as it is, and the checks below name it.
void LeaveOutWorkingDirectoryRecords(char** argv)
{
    std::vector<char*> kept;
    bool leftOut = false;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
        const bool record = text.starts_with("PWD=") || text.starts_with("OLDPWD=");
        if (record && Foundation::Utf8ValidPrefix(text) != text.size()) leftOut = true;
        else kept.push_back(*entry);
    }
    if (!leftOut) return;
    kept.push_back(nullptr);
    ::execve("/proc/self/exe", argv, kept.data());
    // Still here: the start-up goes on, and says what stops it.
}

// The locale named on the command line, else the environment's; empty when the platform has no
// data for it, with the mistake said.
std::string ChosenLocale(const std::string& argument, std::string& mistake)
{
    const std::string locale = argument.empty() ? Platform::DeviceLocale::CurrentIdentifier()
                                                : Platform::DeviceLocale::LocaleNamed(argument);
    if (Platform::DeviceLocale::HasLocaleData(locale)) return locale;
    mistake = "the locale '" + locale + "'" +
              (argument.empty() ? " (from LC_ALL, LC_NUMERIC or LANG)" : std::string()) +
              " is not one the device has data for";
    return {};
}

// Nonzero: the exit status of a mistake in the arguments.
int Parse(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool takesValue = arg == "--device" || arg == "--script" || arg == "--service-port" ||
                          arg == "--service-certificate" || arg == "--locale";
        if (takesValue && !value) return Mistake(std::string(arg) + " needs a value");
        std::string wrong = NotUtf8("argument " + std::to_string(i), arg);
        if (wrong.empty() && takesValue) wrong = NotUtf8("the value of " + std::string(arg), value);
        if (!wrong.empty()) return Mistake(wrong);
        if (arg == "--help" || arg == "-h") {
            std::cout << Usage << Device::CommandSummary << "\n";
            std::exit(0);
        } else if (arg == "--device") {
            args.device = value;
        } else if (arg == "--script") {
            args.script = value;
        } else if (arg == "--service-port") {
            if (!ReadPort(value, args.servicePort)) return Mistake(std::string("the service port '") + value + "' is not 1 to 65535");
        } else if (arg == "--service-certificate") {
            args.serviceCertificate = value;
        } else if (arg == "--locale") {
            args.locale = value;
        } else if (arg == "--with-sample-service") {
            args.sampleService = true;
        } else if (arg == "--fresh") {
            args.fresh = true;
        } else {
            return Mistake("unknown option " + std::string(arg));
        }
        if (takesValue) ++i;
    }
    if (args.sampleService && (args.servicePort || args.serviceCertificate))
        return Mistake("choose --service-port or --with-sample-service, not both");
    if (args.serviceCertificate && !args.servicePort) return Mistake("--service-certificate goes with --service-port");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A refresh allocates and frees the same large buffers each time. A fixed mapping threshold
    // keeps blocks up to 32 MiB in the heap, reused warm, and up to 64 MiB of freed heap stays
    // for the next refresh; larger blocks are mapped and go back at once, so an idle device holds
    // little beyond its pages.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);

    Arguments args;
    if (int status = Parse(argc, argv, args)) return status;
    LeaveOutWorkingDirectoryRecords(argv);

    std::ifstream scriptFile;
    if (args.script) {
        scriptFile.open(*args.script);
        if (!scriptFile) {
            std::cerr << "pool-device: cannot read the script " << args.script->string() << "\n";
            return 2;
        }
    }

    try {
        // The directory first (owner only), then the user defaults inside it, before anything
        // asks Foundation for a path. A directory that another device holds is left as it is:
        // its keychain and settings are that device's.
        std::filesystem::path root = args.device ? *args.device : Device::DeviceDirectory::DefaultRoot();
        if (std::string wrong = NotUtf8("the default device directory (from $XDG_DATA_HOME or $HOME)", root.string());
            !wrong.empty()) {
            std::cerr << "pool-device: " << wrong << "; choose one with --device DIR\n";
            return 2;
        }
        Device::DeviceDirectory directory(root);
        if (!directory.ClaimForThisProcess()) {
            std::cerr << "pool-device: " << directory.InUseMessage() << std::endl;
            return 1;
        }
        Foundation::PlaceUserDefaults(directory.DefaultsDirectory(), argv);
        Foundation::AutoreleasePool pool;
        std::string localeMistake;
        if (ChosenLocale(args.locale, localeMistake).empty()) return Mistake(localeMistake);

        Device::Simulator::Options options;
        options.directory = directory.Root();
        options.freshInstall = args.fresh;
        options.servicePort = args.servicePort;
        if (args.serviceCertificate) options.serviceCertificate = std::filesystem::absolute(*args.serviceCertificate);
        options.sampleService = args.sampleService;
        options.locale = args.locale;
        options.arguments.assign(argv, argv + argc);
        if (!args.sampleService && !args.servicePort) std::cerr << NoServiceNote << std::endl;
        if (args.servicePort && !args.serviceCertificate) std::cerr << NoCertificateNote << std::endl;
        Device::Simulator device(options);

        bool terminal = !args.script && isatty(STDIN_FILENO);
        std::istream& in = args.script ? static_cast<std::istream&>(scriptFile) : std::cin;
        if (terminal) std::cout << Greeting << std::endl;
        device.Run(
            [&]() -> std::optional<std::string> {
                if (terminal) std::cout << Prompt << std::flush;
                std::string line;
                if (!std::getline(in, line)) {
                    if (terminal) std::cout << std::endl;
                    return std::nullopt;
                }
                return line;
            },
            std::cout, !terminal);
    } catch (...) {
        std::cout.flush();
        std::cerr << "pool-device: the device stopped: " << Platform::DescribeFailure(std::current_exception()) << std::endl;
        return 1;
    }
    return 0;
}
