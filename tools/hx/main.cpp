/*
 * Turns the command line into one command's work and an exit status. `Run` names every command to
 * CLI11 but builds only the one in the first argument. Its builder ties the options to an object
 * that `Bind` creates and shares with the command's callback. Parsing fills that object and then
 * calls the callback, so the work itself happens inside the parse and its exceptions come out
 * there. `Run` turns them into status 1 or 2, and `main` has the last word, since a signal caught
 * on the way overrides that status.
 */
#include "platform/com/activation.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "tools/hx/commands.h"
#include "tools/hx/failure.h"
#include "tools/hx/heap.h"
#include "tools/hx/interrupts.h"
#include "tools/hx/process_end.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <fmt/format.h>
#include <limits>

namespace hx::cli {
namespace {

/// Indices and counts, which the libraries take in 32 bits. CLI11's own checks for numbers would
/// quote the largest double as their bound.
CLI::Range Index()
{
    // Both bounds are of type int, so CLI11 also reads the text as an int before it compares: 0
    // and 2147483647 pass, while -1, 1.5 and 2147483648 are refused. This holds even where the
    // member that takes the value is wider, such as the `long` of a set selection.
    return CLI::Range(0, std::numeric_limits<int>::max());
}

CLI::Range Count()
{
    // Starts at 1, so `--count 0` and `--columns 0` are refused by the parser and never reach the
    // command.
    return CLI::Range(1, std::numeric_limits<int>::max());
}

/// A number from `low` to `high`. CLI11's own range lets NaN through, which no comparison fails.
CLI::Validator Between(double low, double high)
{
    // CLI11 takes an empty string from a validator as acceptance and any other as the error text.
    // The last argument is the validator's description, left empty so that the help shows only the
    // type name.
    return CLI::Validator(
        [low, high](std::string& text) {
            // Text that is no number gives an empty optional and is refused by the same test as
            // one out of range.
            const std::optional<double> value = ParseDouble(text);
            // Asks whether the value is inside rather than outside, because both comparisons are
            // false for NaN, which is thus refused. The ends belong to the range: `Between(0.0,
            // 1.0)` takes 0 and 1 but not 1.01.
            if (value && *value >= low && *value <= high)
                return std::string();
            return fmt::format("Value {} not in range {} to {}", text, low, high);
        },
        "");
}

// The command line was understood, but the command failed.
constexpr int kFailure = 1;
// The command line itself was wrong, or named no command. Scripts can tell this from a failure of
// the work.
constexpr int kBadUsage = 2;

/// An example of what a command or an option takes, for the message that its misuse gives.
std::string_view ExampleOf(std::string_view name)
{
    // Keys with dashes are options, the others commands, and they must match in full. The views
    // point at string literals, so one may be returned although the array is local.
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
    // Serves `measure` as well as names without an entry. `UsageMessage` asks for the empty name
    // to get this text and so tells whether an option has an example of its own.
    return "hx measure cells.png";
}

/// "hx: --range: 2 required LOW:HIGH missing (--range LOW:HIGH, e.g. 40:255)", with the way to
/// the help.
std::string UsageMessage(const CLI::App* app, const CLI::Error& error)
{
    const std::string text = error.what();
    // Holds the commands that the parser has met, at most one here. It is empty if the error came
    // before any, and the message then points to `hx --help` instead of, say, `hx tile --help`.
    const std::vector<CLI::App*> commands = app->get_subcommands();
    const std::string command = commands.empty() ? "" : commands.front()->get_name();
    // CLI11 puts the option's name before a colon, so "--range: 2 required" gives "--range". A
    // text without a colon is kept whole; it then matches no key, and the command's example is
    // used.
    const std::string option = text.starts_with("--") ? text.substr(0, text.find(':')) : "";
    // Prefers the option's example and falls back to the command's. For `hx tile`, an error about
    // `--overlap` finds only the default text, so the example of `tile` is shown; an error about
    // `--range` in `measure` shows that of `--range`.
    const std::string_view example =
        ExampleOf(!option.empty() && ExampleOf(option) != ExampleOf("") ? option : command);
    return fmt::format("hx: {} ({})\nRun hx{}{} --help for more.\n", text, example,
                       command.empty() ? "" : " ", command);
}

/// Gives a command what it runs, and the options that it is run with.
template <class Options>
Options& Bind(CLI::App& command, std::function<void(const Options&)> run)
{
    // The callback holds the shared pointer by copy, which keeps the options alive as long as the
    // command keeps its callback. The returned reference, and those that the registered options
    // hold, depend on that: giving the command another callback later would leave them dangling.
    const auto options = std::make_shared<Options>();
    // Called only after the command's options are parsed, so `run` sees them filled in.
    command.callback([=] { run(*options); });
    return *options;
}

void AddReadOptions(CLI::App& command, ReadOptions& options)
{
    command.add_flag("--calibrate-from-resolution", options.calibrateFromResolution,
                     "Take a TIFF file's resolution tags as its pixel size where it has no "
                     "calibration");
}

/// What every command reads, as `dump` reads it.
constexpr std::string_view kSources =
    "an image file, an image set's file or folder, or a folder of images";

/// The options that choose the planes of an image set. `dump` takes every channel unless one is
/// chosen, the other commands the first.
void AddSetSelection(CLI::App& command, SetSelection& planes, bool everyChannel)
{
    // The values are optional, so that a plane left open differs from one chosen as 0. The check's
    // description is blanked, as CLI11 would otherwise add the range to the type name in the help.
    const auto index = [&](const char* name, std::optional<long>& value, const char* what) {
        command.add_option(name, value, what)->check(Index().description(""))->type_name("N");
    };
    index("--set", planes.set, "Of an image set: the set, from 0; by default the first");
    // `everyChannel` changes nothing but this help text. The default itself is up to the command,
    // which finds `channel` empty.
    index("--channel", planes.channel,
          everyChannel ? "Only this channel of the set, from 0"
                       : "Only this channel of the set, from 0; by default the first");
    index("--z", planes.z, "Only this Z plane of the set, from 0");
    index("--time", planes.time, "Only this time point of the set, from 0");
    index("--site", planes.site, "Only this site of the set, from 0");
    index("--position", planes.position, "Only this scan position of the set, from 0");
}

std::string SourceHelp(std::string_view what)
{
    return fmt::format("{}: {}", what, kSources);
}

/// The help's last lines for a command that works on a sequence of frames.
std::string SequenceFooter(std::string_view sequence)
{
    return fmt::format("Of an image set, the frames are the planes that hx dump writes with the "
                       "same options, but of one channel, the first unless --channel chooses "
                       "another. They must run along one dimension, such as {}.",
                       sequence);
}

/// The help's last lines for a command that works on one frame.
constexpr std::string_view kFirstPlaneFooter =
    "Of an image set, the first of the planes that hx dump writes with the same options, of the "
    "first channel unless --channel chooses another.";

void AddInfo(CLI::App& command)
{
    InfoOptions& options = Bind<InfoOptions>(command, Info);
    command
        .add_option("FILE", options.files,
                    "Image files, image sets' files or folders, or folders of images")
        ->required();
    command.add_flag("--json", options.json, "Print JSON: an object, or an array of several");
    AddReadOptions(command, options.read);
}

void AddDump(CLI::App& command)
{
    DumpOptions& options = Bind<DumpOptions>(command, Dump);
    command.add_option("SOURCE", options.file, SourceHelp("What is read"))->required();
    command.add_option("OUT", options.out, "A file, or - for standard output")->required();
    command.add_flag("--force", options.overwrite, "Replace an existing file OUT");
    // One object takes both the selection within a set, which other commands share, and the level
    // and region, which only `dump` offers.
    PlaneChoice& planes = options.planes;
    AddSetSelection(command, planes, true);
    command.add_option("--level", planes.level, "The resolution level, from 0 for the full size")
        ->check(Index().description(""))
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--region",
            [&region = planes.region](const std::string& text) {
                // The size check below counts what is in the list, so it must hold the numbers of
                // this text alone.
                region.clear();
                for (const std::string_view part : Split(text, ',')) {
                    long number = 0;
                    const auto [end, error] =
                        std::from_chars(part.data(), part.data() + part.size(), number);
                    // `from_chars` stops at the first character that it can't use, so the end must
                    // be checked too: "10px" reads 10 without an error but leaves "px". It takes
                    // no leading space or plus sign, and reports a number too large for `long` as
                    // an error. A minus sign parses, hence the separate test.
                    if (error != std::errc() || end != part.data() + part.size() || number < 0)
                        throw CLI::ValidationError("--region", "X,Y,W,H are whole numbers");
                    region.push_back(number);
                }
                // Must come before the next test, which reads the third and fourth number. The
                // option's name passed to the error becomes the start of its text, by which
                // `UsageMessage` finds the example for `--region`.
                if (region.size() != 4)
                    throw CLI::ValidationError("--region", "it takes four numbers, X,Y,W,H");
                // X and Y may be 0, W and H may not: "0,0,1024,1024" passes and "0,0,0,5" doesn't.
                // Whether the region lies within the image can't be told here, as no file has been
                // opened.
                if (region[2] == 0 || region[3] == 0)
                    throw CLI::ValidationError("--region", "W and H are at least 1");
            },
            "Only this part, in pixels of the level")
        ->type_name("X,Y,W,H");
}

void AddConvert(CLI::App& command)
{
    // The parser gathers all paths in one list, because only the last is the destination. The
    // callback gets its options const, so it splits the list in a copy: `a.tif b.tif out` becomes
    // the sources `a.tif` and `b.tif` and the destination `out`.
    ConvertOptions& options = Bind<ConvertOptions>(command, [](const ConvertOptions& given) {
        ConvertOptions options = given;
        // The destination must be copied before `pop_back` destroys it. Neither step works on an
        // empty list; the minimum of two paths set below rules that out, and leaves at least one
        // source.
        options.destination = options.sources.back();
        options.sources.pop_back();
        Convert(options);
    });
    // A negative count means at least that many to CLI11, so -2 asks for two paths or more.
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

void AddMeasure(CLI::App& command)
{
    // Starts as false. The callback and the flag registered at the end share it, and the
    // callback's copy of the pointer keeps it alive after this function has returned.
    const auto list = std::make_shared<bool>();
    MeasureOptions& options = Bind<MeasureOptions>(command, [list](const MeasureOptions& options) {
        // FILE can't be marked as required, since `--list` works without it, so its absence is
        // noticed only here, after parsing. This error doesn't pass through `UsageMessage` and
        // must bring its own example.
        if (!*list && options.file.empty())
            throw UsageError(fmt::format("FILE is required ({})", ExampleOf("measure")));
        *list ? ListMeasures() : Measure(options);
    });
    command.add_option("FILE", options.file, SourceHelp("Its first frame or chosen plane"));
    AddSetSelection(command, options.planes, false);
    command.footer(std::string(kFirstPlaneFooter));
    // The delimiter splits one argument into two values, so `40:255` is read as 40 and 255.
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
                // The names are only split here. Neither their spelling nor repeats are checked,
                // and `all` is passed on like any other name.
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

void AddAlign(CLI::App& command)
{
    AlignOptions& options = Bind<AlignOptions>(command, Align);
    command.add_option("STACK", options.stack, SourceHelp("The frames"))->required();
    command.add_option("OUT", options.out, "The aligned stack")->required();
    AddSetSelection(command, options.planes, false);
    command.footer(SequenceFooter("its time points, or the Z planes of a set of one time point"));
    command.add_option("--shifts", options.shifts, "Take the transforms of a CSV file, as printed")
        ->type_name("FILE.csv");
    // Unless one is given, the library keeps its own setting. CLI11 takes an optional bool for a
    // count of flags, which it sets to 0 at once; a callback is called only for a flag given.
    const auto toggle = [&command](const char* on, const char* off, std::optional<bool>& value,
                                   const char* what) {
        // `value` is itself a reference, so the capture reaches the member of the options, not
        // something local to `toggle`. That member is still there when the parser calls this.
        command.add_flag_callback(
            on, [&value] { value = true; },
            fmt::format("Search {} too; the library's default is on", what));
        command.add_flag_callback(
            off, [&value] { value = false; }, fmt::format("Search no {}", what));
    };
    toggle("--rotation", "--no-rotation", options.rotation, "turns");
    toggle("--scale", "--no-scale", options.scaling, "magnifications");
    command
        .add_option("--method", options.method,
                    "How shifts are correlated: full (the default) correlates the samples, "
                    "phase keeps only the phase difference of the spectra")
        ->check(CLI::IsMember({"phase", "full"}))
        ->type_name("NAME");
    // The parser can only check that the number is an index at all. How many frames there are
    // isn't known before the stack is read.
    command
        .add_option("--reference", options.reference,
                    "The frame that keeps its place, from 0; by default the first")
        ->check(Index().description(""))
        ->type_name("N");
    command.add_flag("--force", options.write.overwrite, "Replace an existing file OUT");
}

void AddMatch(CLI::App& command)
{
    MatchOptions& options = Bind<MatchOptions>(command, Match);
    command
        .add_option("IMAGE", options.image,
                    SourceHelp("Its first frame or chosen plane is searched"))
        ->required();
    command
        .add_option("PATTERN", options.pattern,
                    "The pattern: the first frame or plane of what IMAGE may be")
        ->required();
    AddSetSelection(command, options.planes, false);
    command.footer(std::string(kFirstPlaneFooter));
    command.add_option("--count", options.count, "How many matches; by default 1")
        ->check(Count().description(""))
        ->type_name("N");
    // Both ends are allowed. The text must parse as a number, so `nan` is refused rather than
    // becoming a score that no comparison can meet.
    command
        .add_option("--min-score", options.minimumScore,
                    "With several, the least share of the correlation's range, from 0 to 1")
        ->check(Between(0.0, 1.0))
        ->type_name("S");
    command.add_flag("--rotation", options.rotation, "For one match, search turns too");
    command.add_flag("--scale", options.scaling, "For one match, search magnifications too");
}

void AddFocus(CLI::App& command)
{
    FocusOptions& options = Bind<FocusOptions>(command, Focus);
    command.add_option("STACK", options.stack, SourceHelp("The frames"))->required();
    command.add_option("OUT", options.out, "The extended-focus image")->required();
    AddSetSelection(command, options.planes, false);
    command.footer(SequenceFooter("Z, with one time point, site and scan position"));
    command.add_option("--topography", options.topography, "Also the frame chosen for each pixel")
        ->type_name("FILE");
    // Without a check on its members, unlike the `--method` of `align` and `tile`, the name goes
    // to `Focus` as it was typed.
    command
        .add_option("--method", options.method,
                    "How the sharpest frame is told: local-contrast (the default), stack-contrast, "
                    "max-intensity, min-intensity, small-edges, medium-edges or large-edges")
        ->type_name("NAME");
    command.add_flag("--force", options.write.overwrite, "Replace existing files");
}

void AddTile(CLI::App& command)
{
    // Whether `--overlap` is needed depends on `--offsets`, which `required()` can't express. The
    // callback therefore tests it once both are parsed, and before `Tile` starts any work.
    TileOptions& options = Bind<TileOptions>(command, [](const TileOptions& given) {
        if (!given.overlapPercent && given.offsets.empty())
            throw UsageError(fmt::format("--overlap is required ({})", ExampleOf("tile")));
        Tile(given);
    });
    command
        .add_option("TILES", options.tiles,
                    "A folder of tiles in name order, or else one tile a frame or plane of " +
                        std::string(kSources))
        ->required();
    command.add_option("OUT", options.out, "The stitched image")->required();
    AddSetSelection(command, options.planes, false);
    command.footer(SequenceFooter("the scan positions or the sites, a tile each"));
    command
        .add_option("--columns", options.columns,
                    "Tiles a row; by default the grid nearest a square that the tiles fill")
        ->check(Count().description(""))
        ->type_name("N");
    command
        .add_option("--order", options.order,
                    "How the tiles run over the grid from the top left: rows, snake (rows, every "
                    "other one from the right), columns or snake-columns; by default rows")
        ->check(CLI::IsMember({"rows", "snake", "columns", "snake-columns"}))
        ->type_name("ORDER");
    // The command owns its options. The pointers kept here and below serve only to name the
    // options that `--offsets` rules out, so these five must be added before it.
    CLI::Option* overlap =
        command
            .add_option("--overlap", options.overlapPercent,
                        "The expected overlap of neighbours, in percent of a tile; required "
                        "without --offsets")
            ->check(Between(0.0, 100.0))
            ->type_name("PERCENT");
    command
        .add_option("--blend", options.blend,
                    "none, gradient or trim; by default the library's (gradient)")
        ->type_name("METHOD");
    CLI::Option* method =
        command
            .add_option("--method", options.method,
                        "How the strips are correlated: full or phase; by default phase for "
                        "--prefilter pattern and otherwise the library's (full)")
            ->check(CLI::IsMember({"phase", "full"}))
            ->type_name("NAME");
    CLI::Option* prefilter =
        command
            .add_option("--prefilter", options.prefilter,
                        "none, sobel, laplace3, laplace5, variance3, variance5, or pattern to "
                        "search each strip as a pattern where neighbours overlap by more than 50 "
                        "pixels (else laplace3); by default the library's (laplace3)")
            ->type_name("FILTER");
    CLI::Option* global = command.add_flag(
        "--global", options.global,
        "Put the tiles on a regular grid from the mean of the measured steps; by default each "
        "tile lies where its own correlations put it");
    CLI::Option* radius =
        command
            .add_option("--search-radius", options.searchRadiusPercent,
                        "How far a measured overlap may lie from the expected one, in percent of "
                        "it, beyond which a pair takes the mean of the others; 0 for no limit; by "
                        "default 50")
            ->check(Between(0.0, 100.0))
            ->type_name("PERCENT");
    // Given positions leave nothing to correlate, so each option that steers the correlation is
    // refused beside them. CLI11 applies an exclusion both ways, whichever option comes first on
    // the command line. `--columns`, `--order` and `--blend` are still accepted.
    command
        .add_option("--offsets", options.offsets,
                    "Place each tile where a CSV file puts it, as printed, in place of a "
                    "correlation")
        ->excludes(overlap)
        ->excludes(method)
        ->excludes(prefilter)
        ->excludes(global)
        ->excludes(radius)
        ->type_name("FILE.csv");
    command.add_flag("--force", options.write.overwrite, "Replace an existing file OUT");
}

// `register` and `unregister` differ only in `change`, a plain function pointer that the callback
// holds by value.
void AddRegistration(CLI::App& command, void (*change)(const std::filesystem::path&))
{
    // The path is the whole of the options here, so `Bind` is given the path type itself and the
    // positional argument writes straight into it.
    std::filesystem::path& library =
        Bind<std::filesystem::path>(command, [change](const std::filesystem::path& library) {
            Concerning(library, [&] { change(library); });
        });
    command.add_option("LIBRARY", library, "Its file, such as lib/HxStreamLib.so")->required();
}

// One row of the table of commands. A plain function pointer for `build` lets the table be
// constexpr; lambdas without captures convert to it.
struct Command {
    const char* name;
    const char* description;
    /// Adds what the command runs, and its options.
    void (*build)(CLI::App& command);
};

// A new command needs a row here. Without one in `ExampleOf` too, its usage errors would quote the
// example of `measure`.
constexpr Command kCommands[] = {
    {"formats", "List the image formats", [](CLI::App& command) { command.callback(ListFormats); }},
    {"info", "Describe image files", AddInfo},
    {"dump", "Write the raw samples: little-endian, [frame][y][x][channel]", AddDump},
    {"convert", "Convert an image file, or several files and folders into a folder", AddConvert},
    {"measure", "Threshold the first frame and print a CSV table of its regions", AddMeasure},
    {"align", "Align the frames of a stack, write it aligned and print each transform", AddAlign},
    {"match", "Find a pattern in an image and print the matches, best first", AddMatch},
    {"focus", "Make one image of a focus stack, each pixel from its sharpest frame", AddFocus},
    {"tile", "Stitch tiles into one image and print where each lies", AddTile},
    {"register", "Register a library",
     [](CLI::App& command) { AddRegistration(command, RegisterServer); }},
    {"unregister", "Remove the registration of a library",
     [](CLI::App& command) { AddRegistration(command, UnregisterServer); }},
};

int Run(int argc, char** argv)
{
    CLI::App app("Reads, converts, measures and aligns scientific images.", "hx");
    // The usage line shows what is required, and that a path is text goes without saying.
    app.get_formatter()->label("TEXT", "");
    app.get_formatter()->label("REQUIRED", "");
    // None is allowed, so that a bare `hx` is no parse error and can be answered below with the
    // whole help.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", fmt::format("hx {}", HX_VERSION));
    app.failure_message(UsageMessage);
    // Only a command given first is ever run, and the options of all of them would take longer to
    // build than many a command takes to run: the others are only named, for the help.
    const std::string_view given = argc > 1 ? argv[1] : "";
    // With no arguments `given` is empty and matches no name, so nothing is built. For `hx info
    // a.tif`, `info` gets its options and callback, while the other commands have just a name and
    // a description.
    for (const Command& command : kCommands) {
        CLI::App& added = *app.add_subcommand(command.name, command.description);
        if (given == command.name)
            command.build(added);
    }

    try {
        // Returns only once the command has done its work, as CLI11 calls the callback from here.
        // The handlers below therefore catch the errors of the command as well as those of the
        // parser.
        app.parse(argc, argv);
        // Help that wasn't asked for goes to standard error, so that a pipe reading the output
        // gets nothing, and the status tells that no command ran.
        if (app.get_subcommands().empty()) {
            fmt::print(stderr, "{}", app.help());
            return kBadUsage;
        }
        // Buffered output may turn out to be unwritable only when it is flushed, such as on a full
        // disk. Flushing before success is returned lets that count as a failure; the flush at
        // process exit would come too late to change the status.
        Concerning("standard output", [] { RequireSystem(std::fflush(stdout) == 0); });
        return EXIT_SUCCESS;
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for `--help` and `--version`, with exit code 0, and `exit` prints
        // their text. For real errors it prints what `UsageMessage` makes and returns a code of
        // its own, which is folded into 2. This handler must stand before the one for
        // `std::exception`, which is a base of `ParseError`.
        return app.exit(error) == 0 ? EXIT_SUCCESS : kBadUsage;
    } catch (const AlreadyReported&) {
        // Prints nothing, since the user has been told; only the status is left to give.
        return kFailure;
    } catch (const std::exception& error) {
        // Where standard error is as broken as the output that failed, the status tells alone.
        std::fprintf(stderr, "hx: %s\n", error.what());
        // Commands throw `UsageError` for misuse that the parser can't see, such as `measure`
        // without FILE, and it gets the same status as a parse error.
        return dynamic_cast<const UsageError*>(&error) ? kBadUsage : kFailure;
    }
}

} // namespace
} // namespace hx::cli

int main(int argc, char** argv)
{
    hx::cli::SetUpHeap();
    // The status is kept rather than returned at once, because an interrupt outranks it. By now
    // the parser and the options have been destroyed, which matters since `EndAsInterrupted`
    // doesn't return and runs no destructors.
    const int status = hx::cli::Run(argc, argv);
    // A loop over files in the shell stops at a Ctrl-C, whatever the command made of it.
    if (hx::cli::Interrupted())
        hx::cli::EndAsInterrupted();
    hx::cli::EndIfLeftAnything(status);
    return status;
}
