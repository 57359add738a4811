#include "platform/com/activation.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace {

constexpr int kFailure = 1;
constexpr int kBadUsage = 2;

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Reads, converts and measures scientific images.", "hx");
    app.require_subcommand(1);

    std::string library;
    app.add_subcommand("register", "Register a library")
        ->callback([&] { hx::RegisterServer(library); })
        ->add_option("LIBRARY", library)
        ->required();
    app.add_subcommand("unregister", "Remove the registration of a library")
        ->callback([&] { hx::UnregisterServer(library); })
        ->add_option("LIBRARY", library)
        ->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : kBadUsage;
    } catch (const std::exception& error) {
        fmt::print(stderr, "hx: {}: {}\n", library, error.what());
        return kFailure;
    }
}
