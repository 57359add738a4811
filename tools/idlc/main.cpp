// The interface compiler; docs/idl.md describes its language and its output.

#include "tools/idlc/compiler/compiler.h"
#include "tools/idlc/compiler/diagnostic.h"

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: idlc ROOT CODE_FOLDER LIBRARY_FOLDER FILE... [--using FILE...]\n"
    "Writes C++ for each FILE below CODE_FOLDER, at the file's path relative to ROOT, and the "
    "type\n"
    "libraries into LIBRARY_FOLDER. The files after --using are only read.\n";

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << file.rdbuf();
    return std::move(content).str();
}

/// Leaves a file that has the content alone, so that what depends on it is not built again.
void Update(const fs::path& path, const std::string& content)
{
    if (fs::exists(path) && Read(path) == content)
        return;
    fs::create_directories(path.parent_path());
    const fs::path draft = path.string() + ".new";
    if (!(std::ofstream(draft, std::ios::binary) << content << std::flush))
        throw std::runtime_error("cannot write " + draft.string());
    fs::rename(draft, path);
}

std::vector<hx::idl::Input> ReadInputs(const fs::path& root, std::span<char*> arguments)
{
    std::vector<hx::idl::Input> inputs;
    bool isGenerated = true;
    for (const fs::path path : arguments) {
        if (path == "--using")
            isGenerated = false;
        else
            inputs.push_back(
                {path, fs::proximate(path, root).replace_extension(), Read(path), isGenerated});
    }
    return inputs;
}

void Run(const fs::path& root, const fs::path& codeFolder, const fs::path& libraryFolder,
         std::span<char*> files)
{
    const hx::idl::Output output = hx::idl::Compile(ReadInputs(root, files));
    for (const auto& [name, content] : output.code)
        Update(codeFolder / name, content);
    for (const auto& [name, content] : output.typeLibraries)
        Update(libraryFolder / name, content);
}

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv + 1, argv + argc);
    if (arguments.size() < 4) {
        fmt::print(stderr, "{}", kUsage);
        return EXIT_FAILURE;
    }
    try {
        Run(arguments[0], arguments[1], arguments[2], arguments.subspan(3));
        return EXIT_SUCCESS;
    } catch (const hx::idl::Diagnostic& diagnostic) {
        fmt::print(stderr, "{}\n", diagnostic.what());
    } catch (const std::exception& error) {
        fmt::print(stderr, "idlc: {}\n", error.what());
    }
    return EXIT_FAILURE;
}
