// The main of every end-to-end program: GoogleTest's options, then the programs under test and,
// after --window-probe=, the window probe; the session's display, its folder of pictures and
// starts (E2E_PICTURES, made afresh; else e2e-pictures here), and the probe, before any test; its
// exit status is the program's verdict (verdict.h).
#include "end_to_end.h"
#include "verdict.h"

#include <filesystem>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string probe;
    constexpr std::string_view kProbe = "--window-probe=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.substr(0, kProbe.size()) == kProbe) {
            probe = word.substr(kProbe.size());
        } else {
            e2e::programs.emplace_back(word);
        }
    }
    const char* folder = std::getenv("E2E_PICTURES");
    e2e::session.folder = folder != nullptr && *folder != '\0' ? folder : "e2e-pictures";
    std::error_code error;
    std::filesystem::remove_all(e2e::session.folder, error);
    std::filesystem::create_directories(e2e::session.folder, error);
    if (error) {
        std::cerr << "end_to_end: cannot make " << e2e::session.folder << ": " << error.message()
                  << "\n";
        return 1;
    }
    std::string why;
    if (!driver::Connect(&e2e::session.x, nullptr, &why)) {
        std::cerr << "end_to_end: " << why << "\n";
        return 1;
    }
    e2e::session.launches.settings = driver::LaunchSettingsFromEnvironment(e2e::session.folder);
    if (!probe.empty() && !driver::StartProbe(e2e::session.launches.settings.wine, probe,
                                              &e2e::session.probe, &why)) {
        std::cerr << "end_to_end: " << why << "\n";
        return 1;
    }
    const int status = e2e::RunAllTestsToAVerdict();
    driver::StopProbe(&e2e::session.probe);
    driver::Disconnect(&e2e::session.x);
    return status;
}
