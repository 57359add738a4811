#include "platform/com/activation.h"
#include "platform/text/strings.h"
#include "tools/hx/commands.h"
#include "tools/hx/failure.h"
#include "tools/hx/heap.h"
#include "tools/hx/interrupts.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <fmt/format.h>
#include <limits>

namespace hx::cli {
namespace {

/// Indices and counts, which the libraries take in 32 bits. CLI11's own checks for numbers would
/// quote the largest double as their bound.
CLI::Range Index()
{
    return CLI::Range(0, std::numeric_limits<int>::max());
}

CLI::Range Count()
{
    return CLI::Range(1, std::numeric_limits<int>::max());
}

constexpr int kFailure = 1;
constexpr int kBadUsage = 2;

/// An example of what a command or an option takes, for the message that its misuse gives.
std::string_view ExampleOf(std::string_view name)
{
    constexpr std::pair<std::string_view, std::string_view> kExamples[] = {
        {"--range", "--range LOW:HIGH, e.g. 40:255"},
        {"--connect", "--connect 4|8, e.g. --connect 8"},
        {"--min-area", "--min-area N, e.g. --min-area 20"},
        {"--measures", "--measures NAME,..., e.g. --measures mRgnArea,mRgnPerimeter"},
        {"formats", "hx formats"},
        {"info", "hx info stack.lsm --json"},
        {"dump", "hx dump stack.tif samples.raw"},
        {"--region", "--region X,Y,W,H, e.g. --region 0,0,1024,1024"},
        {"convert", "hx convert stack.pic stack.tif --compression LZW"},
        {"measure", "hx measure nuclei.tif --range 40:255 --min-area 20"},
        {"align", "hx align stack.tif aligned.tif > shifts.csv"},
        {"match", "hx match wafer.tif mark.tif --count 4"},
        {"focus", "hx focus stack.tif sharp.tif --topography depth.tif"},
        {"tile", "hx tile tiles/ mosaic.tif --columns 10 --overlap 20"},
        {"register", "hx register lib/HxStreamLib.so"},
        {"unregister", "hx unregister lib/HxStreamLib.so"},
    };
    for (const auto& [key, example] : kExamples) {
        if (key == name)
            return example;
    }
    return "hx measure cells.png";
}

/// "hx: --range: 2 required LOW:HIGH missing (--range LOW:HIGH, e.g. 40:255)", with the way to
/// the help.
std::string UsageMessage(const CLI::App* app, const CLI::Error& error)
{
    const std::string text = error.what();
    const std::vector<CLI::App*> commands = app->get_subcommands();
    const std::string command = commands.empty() ? "" : commands.front()->get_name();
    const std::string option = text.starts_with("--") ? text.substr(0, text.find(':')) : "";
    const std::string_view example =
        ExampleOf(!option.empty() && ExampleOf(option) != ExampleOf("") ? option : command);
    return fmt::format("hx: {} ({})\nRun hx{}{} --help for more.\n", text, example,
                       command.empty() ? "" : " ", command);
}

/// Adds a command and gives the options that it will be run with.
template <class Options>
std::pair<CLI::App&, Options&> AddCommand(CLI::App& app, const char* name, const char* description,
                                          std::function<void(const Options&)> run)
{
    const auto options = std::make_shared<Options>();
    return {*app.add_subcommand(name, description)->callback([=] { run(*options); }), *options};
}

void AddReadOptions(CLI::App& command, ReadOptions& options)
{
    command.add_flag("--calibrate-from-resolution", options.calibrateFromResolution,
                     "Take a TIFF file's resolution tags as its pixel size where it has no "
                     "calibration");
}

void AddInfo(CLI::App& app)
{
    auto [command, options] = AddCommand<InfoOptions>(app, "info", "Describe image files", Info);
    command.add_option("FILE", options.files, "Image files")->required();
    command.add_flag("--json", options.json, "Print JSON: an object, or an array of several");
    AddReadOptions(command, options.read);
}

void AddDump(CLI::App& app)
{
    auto [command, options] = AddCommand<DumpOptions>(
        app, "dump", "Write the raw samples: little-endian, [frame][y][x][channel]", Dump);
    command.add_option("SOURCE", options.file, "An image file, or an image set's file or folder")
        ->required();
    command.add_option("OUT", options.out, "A file, or - for standard output")->required();
    command.add_flag("--force", options.overwrite, "Replace an existing file OUT");
    PlaneChoice& planes = options.planes;
    const auto index = [&](const char* name, std::optional<long>& value, const char* what) {
        command.add_option(name, value, what)->check(Index().description(""))->type_name("N");
    };
    index("--set", planes.set, "The image set, from 0; its planes only");
    index("--channel", planes.channel, "Only this channel of the set, from 0");
    index("--z", planes.z, "Only this Z plane of the set, from 0");
    index("--time", planes.time, "Only this time point of the set, from 0");
    index("--site", planes.site, "Only this site of the set, from 0");
    index("--level", planes.level, "The resolution level, from 0 for the full size");
    command
        .add_option_function<std::string>(
            "--region",
            [&region = planes.region](const std::string& text) {
                region.clear();
                for (const std::string_view part : Split(text, ',')) {
                    long number = 0;
                    const auto [end, error] =
                        std::from_chars(part.data(), part.data() + part.size(), number);
                    if (error != std::errc() || end != part.data() + part.size() || number < 0)
                        throw CLI::ValidationError("--region", "X,Y,W,H are whole numbers");
                    region.push_back(number);
                }
                if (region.size() != 4)
                    throw CLI::ValidationError("--region", "it takes four numbers, X,Y,W,H");
            },
            "Only this part, in pixels of the level")
        ->type_name("X,Y,W,H");
}

void AddConvert(CLI::App& app)
{
    auto [command, options] = AddCommand<ConvertOptions>(
        app, "convert", "Convert an image file, or several files and folders into a folder",
        [](const ConvertOptions& given) {
            ConvertOptions options = given;
            options.destination = options.sources.back();
            options.sources.pop_back();
            Convert(options);
        });
    command
        .add_option("SOURCE... DESTINATION", options.sources,
                    "Image files or folders, then a file, or a folder that they are converted "
                    "into")
        ->required()
        ->expected(-2);
    command.add_option("--compression", options.write.compression, "Such as None, LZW or JPEG")
        ->type_name("NAME");
    command.add_option("--format", options.write.format, "By default the destination's, or tif")
        ->type_name("EXT");
    command.add_flag("--force", options.write.overwrite, "Overwrite existing files");
}

void AddMeasure(CLI::App& app)
{
    const auto list = std::make_shared<bool>();
    auto [command, options] = AddCommand<MeasureOptions>(
        app, "measure", "Threshold the first frame and print a CSV table of its regions",
        [list](const MeasureOptions& options) {
            if (!*list && options.file.empty())
                throw UsageError(fmt::format("FILE is required ({})", ExampleOf("measure")));
            *list ? ListMeasures() : Measure(options);
        });
    command.add_option("FILE", options.file, "An image file");
    command
        .add_option("--range", options.range,
                    "Raw values, ends included; by default the bright ones")
        ->delimiter(':')
        ->type_name("LOW:HIGH");
    command.add_option("--connect", options.connectivity, "Neighbours of a pixel; by default 4")
        ->check(CLI::IsMember({4, 8}));
    command.add_option("--min-area", options.minimumArea, "Drop regions of fewer pixels")
        ->check(Index().description(""))
        ->type_name("N");
    command.add_flag("--fill-holes", options.fillHoles, "Count holes as part of their regions");
    command
        .add_option_function<std::string>(
            "--measures",
            [&measures = options.measures](const std::string& names) {
                const auto parts = Split(names, ',');
                measures.assign(parts.begin(), parts.end());
            },
            "Names from --list, or all")
        ->type_name("NAME,...");
    command.add_option("--mask", options.mask, "Save the regions as an image")->type_name("OUT");
    command.add_flag("--force", options.overwrite, "Replace an existing file OUT");
    AddReadOptions(command, options.read);
    command.add_flag("--list", *list, "List the measurements");
}

void AddAlign(CLI::App& app)
{
    auto [command, options] = AddCommand<AlignOptions>(
        app, "align", "Align the frames of a stack, write it aligned and print each transform",
        Align);
    command.add_option("STACK", options.stack, "An image file of several frames")->required();
    command.add_option("OUT", options.out, "The aligned stack")->required();
    command.add_option("--shifts", options.shifts, "Take the transforms of a CSV file, as printed")
        ->type_name("FILE.csv");
    // Unless one is given, the library keeps its own setting. CLI11 takes an optional bool for a
    // count of flags, which it sets to 0 at once; a callback is called only for a flag given.
    const auto toggle = [&command](const char* on, const char* off, std::optional<bool>& value,
                                   const char* what) {
        command.add_flag_callback(
            on, [&value] { value = true; },
            fmt::format("Search {} too; the library's default is on", what));
        command.add_flag_callback(
            off, [&value] { value = false; }, fmt::format("Search no {}", what));
    };
    toggle("--rotation", "--no-rotation", options.rotation, "turns");
    toggle("--scale", "--no-scale", options.scaling, "magnifications");
    command.add_option("--reference", options.reference, "The frame that keeps its place, from 0")
        ->check(Index().description(""))
        ->type_name("N");
    command.add_flag("--force", options.write.overwrite, "Replace an existing file OUT");
}

void AddMatch(CLI::App& app)
{
    auto [command, options] = AddCommand<MatchOptions>(
        app, "match", "Find a pattern in an image and print the matches, best first", Match);
    command.add_option("IMAGE", options.image, "The image searched")->required();
    command.add_option("PATTERN", options.pattern, "The image of the pattern")->required();
    command.add_option("--count", options.count, "How many matches; by default 1")
        ->check(Count().description(""))
        ->type_name("N");
    command
        .add_option("--min-score", options.minimumScore,
                    "With several, the least share of the correlation's range, from 0 to 1")
        ->check(CLI::Range(0.0, 1.0).description(""))
        ->type_name("S");
}

void AddFocus(CLI::App& app)
{
    auto [command, options] = AddCommand<FocusOptions>(
        app, "focus", "Make one image of a focus stack, each pixel from its sharpest frame", Focus);
    command.add_option("STACK", options.stack, "An image file of several frames")->required();
    command.add_option("OUT", options.out, "The extended-focus image")->required();
    command.add_option("--topography", options.topography, "Also the frame chosen for each pixel")
        ->type_name("FILE");
    command.add_option("--method", options.method, "By default local-contrast")->type_name("NAME");
    command.add_flag("--force", options.write.overwrite, "Replace existing files");
}

void AddTile(CLI::App& app)
{
    auto [command, options] = AddCommand<TileOptions>(
        app, "tile", "Stitch tiles into one image and print where each lies", Tile);
    command
        .add_option("TILES", options.tiles,
                    "A folder of tiles in name order, a tiled set, or a file of one tile a frame")
        ->required();
    command.add_option("OUT", options.out, "The stitched image")->required();
    command
        .add_option("--columns", options.columns, "Tiles a row; by default the library's layout")
        ->check(Count().description(""))
        ->type_name("N");
    command
        .add_option("--overlap", options.overlapPercent,
                    "The expected overlap of neighbours, in percent of a tile")
        ->check(CLI::Range(0.0, 100.0).description(""))
        ->type_name("PERCENT");
    command
        .add_option("--blend", options.blend, "none, gradient or trim; by default the library's")
        ->type_name("METHOD");
    command.add_flag("--force", options.write.overwrite, "Replace an existing file OUT");
}

void AddRegistration(CLI::App& app, const char* name, const char* description,
                     void (*change)(const std::filesystem::path&))
{
    auto [command, library] = AddCommand<std::filesystem::path>(
        app, name, description, [change](const std::filesystem::path& library) {
            Concerning(library, [&] { change(library); });
        });
    command.add_option("LIBRARY", library, "Its file, such as lib/HxStreamLib.so")->required();
}

int Run(int argc, char** argv)
{
    CLI::App app("Reads, converts, measures and aligns scientific images.", "hx");
    // The usage line shows what is required, and that a path is text goes without saying.
    app.get_formatter()->label("TEXT", "");
    app.get_formatter()->label("REQUIRED", "");
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", fmt::format("hx {}", HX_VERSION));
    app.failure_message(UsageMessage);
    app.add_subcommand("formats", "List the image formats")->callback(ListFormats);
    AddInfo(app);
    AddDump(app);
    AddConvert(app);
    AddMeasure(app);
    AddAlign(app);
    AddMatch(app);
    AddFocus(app);
    AddTile(app);
    AddRegistration(app, "register", "Register a library", RegisterServer);
    AddRegistration(app, "unregister", "Remove the registration of a library", UnregisterServer);

    try {
        app.parse(argc, argv);
        if (app.get_subcommands().empty()) {
            fmt::print(stderr, "{}", app.help());
            return kBadUsage;
        }
        Concerning("standard output", [] { RequireSystem(std::fflush(stdout) == 0); });
        return EXIT_SUCCESS;
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? EXIT_SUCCESS : kBadUsage;
    } catch (const AlreadyReported&) {
        return kFailure;
    } catch (const std::exception& error) {
        fmt::print(stderr, "hx: {}\n", error.what());
        return dynamic_cast<const UsageError*>(&error) ? kBadUsage : kFailure;
    }
}

} // namespace
} // namespace hx::cli

int main(int argc, char** argv)
{
    hx::cli::UseHugePagesForHeap();
    const int status = hx::cli::Run(argc, argv);
    // A loop over files in the shell stops at a Ctrl-C, whatever the command made of it.
    if (hx::cli::Interrupted())
        hx::cli::EndAsInterrupted();
    return status;
}
