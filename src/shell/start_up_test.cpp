// Start-up: the installation commands and the installation root taken from the settings.
#include "shell/start_up.h"

#include "core/paths.h"
#include "testing/standard_output_capture.h"
#include "testing/test.h"

#include <QSettings>
#include <QString>

namespace CX
{

// Both sub-tests work on one settings object, so their order matters: installation() ends with the
// "bin" key removed, and roots() then writes its own values to that key. An absent status is
// turned into -1 throughout, which keeps "not an installation command" or "go on" apart from the
// exit statuses 0 and 1.
class Start_up_test : public Test
{
public:
    Start_up_test() : Test("correctness") {}

    void run() override
    {
        // An ini file in the tests' output folder keeps the test away from the settings of an
        // installed program; clearing it drops what an earlier run left.
        QSettings settings((tests_rubbish_folder() + "start_up_settings.ini").to_QString(), QSettings::IniFormat);
        settings.clear();
        // "install" stores this folder, so the paths expected in installation() must match it.
        set_start_folder("/opt/tidewell/bin");
        installation(settings);
        end_sub_test();
        roots(settings);
        end_sub_test();
    }

private:
    // Runs one command line, program name first, and hands back what it printed in output.
    int command(QSettings& settings, std::initializer_list<const char*> words, std::string& output)
    {
        std::vector<char*> argv;
        for (const char* word : words)
            argv.push_back(const_cast<char*>(word));
        // The capture begins just before the call and is read while it still lives, so output
        // holds this command's text alone.
        Standard_output_capture capture;
        const std::optional<int> status = run_installation_command(static_cast<int>(argv.size()), argv.data(), settings);
        output = capture.text().c_str();
        return status.value_or(-1);
    }

    void installation(QSettings& settings)
    {
        std::string output;
        CX_CHECK(command(settings, {"tidewell", "install"}, output) == 0);
        CX_CHECK(output == "Installed in /opt/tidewell/bin\n");
        CX_CHECK(settings.value("bin").toString() == "/opt/tidewell/bin");
        // A second argument makes it no installation command; case counts.
        CX_CHECK(command(settings, {"tidewell", "install", "x.cxm"}, output) == -1);
        CX_CHECK(command(settings, {"tidewell", "Install"}, output) == -1);
        CX_CHECK(command(settings, {"tidewell", "uninstall"}, output) == 0);
        CX_CHECK(output == "Uninstalled /opt/tidewell/bin\n" && !settings.contains("bin"));
    }

    void roots(QSettings& settings)
    {
        const Text before = root_folder();
        // A null root marks a refused folder: status 1, the message printed and the root left
        // alone. "/opt/tidewell/bin/" shows that a closing slash changes nothing, a bare "bin"
        // gives "./", and "Bin" is refused because case counts.
        const struct {
            const char* stored;
            int status;
            const char* root;
        } cases[] = {{"/opt/tidewell/bin", -1, "/opt/tidewell/"},
                     {"/opt/tidewell/bin/", -1, "/opt/tidewell/"},
                     {"bin", -1, "./"},
                     {"/opt/tidewell/Bin", 1, nullptr},
                     {"/home/robin", 1, nullptr}};
        for (const auto& c : cases) {
            // The root outlives each case, so it is put back first; otherwise a refused case would
            // be compared with the root set by the case before it.
            set_root_folder(before);
            settings.setValue("bin", c.stored);
            Standard_output_capture capture;
            const int status = use_installed_root(settings).value_or(-1);
            CX_CHECK_MSG(c.stored, status == c.status);
            if (c.root != nullptr)
                CX_CHECK_MSG(c.stored, root_folder() == c.root);
            else
                CX_CHECK_MSG(c.stored, root_folder() == before &&
                                           Text(capture.text()) == Text("Program should be installed in dir /bin\n"
                                                                        "but it was installed in ") +
                                                                       c.stored);
        }
        // Nothing stored: the root stays.
        set_root_folder(before);
        settings.remove("bin");
        CX_CHECK(!use_installed_root(settings).has_value() && root_folder() == before);
    }
};

static Start_up_test start_up_test;

} // namespace CX
