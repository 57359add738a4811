/*
 * Recognises an image set from the numbers in the file names of a folder. A listing first gathers,
 * for each folder, how many numbers the names carry and the extremes of each. A plan then picks
 * the number that counts the frames, trying subfolders as channels before the folder itself. Only
 * when the caller wants the files read does a second pass place each name at its frame, compare
 * headers and collect Z numbers. That pass depends on the plan's number position, start number and
 * classes being settled for all channels.
 */
#include "imagesets/HxImageSetFileTifLib/tiles/folder_set_reader.h"

#include "imagesets/HxImageSetFileTifLib/tiles/name_numbers.h"
#include "imagesets/common/messages.h"
#include "platform/base/error.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace hx::tifset {
namespace {

using imagesets::kCorruptSetHeader;

/// How many image files of one folder have each class, and the extremes of each name number.
struct FolderRecord {
    // The class of a name is how many numbers it carries; class 1 is counted at index 0.
    std::array<std::int32_t, 4> classCount{};
    // The minimum starts high and the maximum at 0, so a position without numbers has a range of
    // -2000000000, which the searches for a frame or Z number both refuse.
    std::array<std::int32_t, 4> minNumber{2000000000, 2000000000, 2000000000, 2000000000};
    std::array<std::int32_t, 4> maxNumber{};

    void Add(const NameNumbers& numbers)
    {
        if (numbers.count == 0)
            return;
        ++classCount[numbers.count - 1];
        // A name with three numbers widens the extremes of positions 0 to 2, whatever its class,
        // so the extremes mix names of all classes.
        for (int k = 0; k < numbers.count; ++k) {
            minNumber[k] = std::min(minNumber[k], numbers.values[k]);
            maxNumber[k] = std::max(maxNumber[k], numbers.values[k]);
        }
    }

    /// Negative where no number was seen.
    std::int64_t Range(int position) const
    {
        return std::int64_t(maxNumber[position]) - minNumber[position];
    }

    /// The class that most names have, ties going to the larger; 4 for a folder of none.
    int DominantClass() const
    {
        // The strict comparisons settle ties: counts of 5, 5, 0, 0 give class 2, and four zeros
        // fall through to 4.
        const auto& n = classCount;
        if (n[0] > n[1] && n[0] > n[2] && n[0] > n[3])
            return 1;
        if (n[1] > n[2] && n[1] > n[3])
            return 2;
        return n[2] <= n[3] ? 4 : 3;
    }

    // The files of the commonest class, not the folder's total.
    std::int32_t LargestCount() const { return *std::ranges::max_element(classCount); }
};

/// The number that counts the frames: the first position, up to the class, whose range is near
/// the largest count of files; -1 for none.
int NumberPosition(const FolderRecord& record, std::int64_t least, std::int64_t largestCount)
{
    const int positions = std::max(record.DominantClass(), 1);
    for (int k = 0; k < positions; ++k) {
        const std::int64_t range = record.Range(k);
        // A hundred files numbered 1 to 100 have a range of 99, within the window of 90 to 110.
        // The margin lets through runs with a few gaps, while a number that is the same in all
        // names has a range of 0 and fails `least`.
        if (range >= least && range >= largestCount - 10 && range <= largestCount + 10)
            return k;
    }
    return -1;
}

/// The number after `from` that spans more than the files: the frames' Z; -1 for none.
int ZPosition(const FolderRecord& record, int from, std::int64_t largestCount)
{
    for (int k = from; k < 4; ++k) {
        // With 100 files, Z numbers from 5000 to 25000 span 20000 and are taken. A number that
        // spans 100 or less is passed over, even if it changes from frame to frame.
        if (record.Range(k) > largestCount)
            return k;
    }
    return -1;
}

bool IsHidden(const std::filesystem::path& entry)
{
    return PathText(entry.filename()).starts_with(u'.');
}

/// What a set's files are matched by, as the names tell it.
struct FolderPlan {
    // `numberPosition` and `zPosition` are zero-based subscripts into a name's numbers, and
    // `startNumber` is the number of frame 0.
    FolderSet set;
    int numberPosition = 0;
    int zPosition = -1;
    std::int32_t startNumber = 0;
    /// One per channel: the names of this class are its frames.
    std::vector<int> classes;
    // Runs in step with `classes` and with the set's channels: one index serves all three.
    std::vector<std::filesystem::path> channelFolders;
};

// `subfolders` and `records` grow together, so a subfolder without images still has an empty
// record at its index.
struct Listing {
    FolderRecord top;
    std::vector<std::filesystem::path> subfolders;
    std::vector<FolderRecord> records;
};

Listing ListFolder(const std::filesystem::path& folder)
{
    Listing listing;
    for (const std::filesystem::path& entry : ListEntries(folder)) {
        if (IsHidden(entry))
            continue;
        if (std::filesystem::is_directory(entry)) {
            FolderRecord& record = listing.records.emplace_back();
            listing.subfolders.push_back(entry);
            // The listing goes one level down; a folder inside a subfolder is not entered.
            for (const std::filesystem::path& file : ListEntries(entry)) {
                const std::u16string name = PathText(file.filename());
                if (!IsHidden(file) && GetTileImageKind(name) != kTileNone)
                    record.Add(ParseNameNumbers(name));
            }
        } else if (const std::u16string name = PathText(entry.filename());
                   GetTileImageKind(name) != kTileNone) {
            listing.top.Add(ParseNameNumbers(name));
        }
    }
    return listing;
}

bool PlanChannelsInSubfolders(const Listing& listing, std::int64_t largest, FolderPlan& plan)
{
    if (listing.subfolders.size() < 2)
        return false;
    std::optional<int> setPosition;
    for (std::size_t i = 0; i < listing.records.size(); ++i) {
        const FolderRecord& record = listing.records[i];
        // A subfolder must span at least 10 numbers to become a channel; others are skipped
        // without spoiling the plan.
        const int k = NumberPosition(record, 10, largest);
        if (k < 0)
            continue;
        if (!setPosition) {
            setPosition = k;
            plan.startNumber = record.minNumber[k];
        }
        // A subfolder that counts by another number is still read by the set's.
        const int z = ZPosition(record, k == *setPosition ? k + 1 : 1, largest);
        if (z >= 0)
            plan.zPosition = z;
        // Channels share the lowest start, so that equal numbers fall on equal frames. If one
        // begins at 1 and another at 3, the second one's first file lands on frame 2.
        plan.startNumber = std::min(plan.startNumber, record.minNumber[*setPosition]);
        plan.classes.push_back(record.DominantClass());
        plan.channelFolders.push_back(listing.subfolders[i]);
    }
    if (plan.channelFolders.size() < 2)
        return false;
    plan.numberPosition = *setPosition;
    plan.set.inSubfolders = true;
    // The frame count comes from the largest count of files here, not from a range of numbers as
    // it does for a single folder.
    plan.set.framesPerChannel = std::int32_t(largest);
    for (const std::filesystem::path& subfolder : plan.channelFolders)
        plan.set.channels.push_back({.name = PathText(subfolder.filename())});
    return true;
}

bool PlanOneChannel(const Listing& listing, std::int64_t largest, FolderPlan& plan)
{
    const FolderRecord& record = listing.top;
    // A range of 1 is enough, so two consecutive files can make a set.
    const int k = NumberPosition(record, 1, largest);
    if (k < 0)
        return false;
    plan.numberPosition = k;
    plan.startNumber = record.minNumber[k];
    plan.zPosition = ZPosition(record, k + 1, largest);
    plan.classes = {record.DominantClass()};
    plan.channelFolders = {plan.set.folder};
    // Counted from the range, so gaps keep their frames: files 1, 2, 4 and 5 make five frames,
    // with frame 2 left unnamed.
    plan.set.framesPerChannel = std::int32_t(record.Range(k) + 1);
    plan.set.channels.emplace_back();
    return true;
}

std::optional<FolderPlan> PlanFolderSet(const std::filesystem::path& folder)
{
    const Listing listing = ListFolder(folder);
    std::int64_t largest = listing.top.LargestCount();
    // Both kinds of plan are measured against the same largest count, taken over the folder and
    // its subfolders.
    for (const FolderRecord& record : listing.records)
        largest = std::max<std::int64_t>(largest, record.LargestCount());

    FolderPlan plan;
    plan.set.folder = folder;
    plan.set.name = PathText(folder.filename());
    if (!PlanChannelsInSubfolders(listing, largest, plan)) {
        // The failed attempt may have left a start number, classes and channel folders behind, so
        // the plan is built anew.
        plan = FolderPlan{.set = {.name = plan.set.name, .folder = folder}};
        if (!PlanOneChannel(listing, largest, plan))
            return std::nullopt;
    }
    return plan;
}

/// Compares a file's header, read as `kind`, with the set's first; whether it read. One that
/// does not read keeps its frame.
bool CompareHeader(FolderSet& set, FolderChannel& channel, const std::filesystem::path& path,
                   TileImageKind kind)
{
    const std::optional<TileHeader> header = ReadTileHeader(path, kind);
    if (!header)
        return false;
    if (!set.frame) {
        set.frame = header;
        channel.samplesPerPixel = header->samplesPerPixel;
        return true;
    }
    // Another size throws and ends the whole read, whereas a header that does not read only makes
    // this function return false.
    Require(header->width == set.frame->width && header->height == set.frame->height,
            kCorruptSetHeader,
            fmt::format("{} has {} x {} pixels, the set's frames {} x {}.", path.string(),
                        header->width, header->height, set.frame->width, set.frame->height));
    return true;
}

/// False when a subfolder mixes kinds of file.
bool ReadChannel(FolderPlan& plan, std::size_t c, std::vector<std::int32_t>& zNumbers)
{
    FolderSet& set = plan.set;
    FolderChannel& channel = set.channels[c];
    const std::filesystem::path& folder = plan.channelFolders[c];
    // Sized in advance, so that a frame without a file keeps an empty name.
    channel.fileNames.assign(std::size_t(set.framesPerChannel), {});
    std::size_t counted = 0;
    // The kind of the first file listed, should none have a header that reads.
    TileImageKind listedKind = kTileNone;
    for (const std::filesystem::path& entry : ListEntries(folder)) {
        const std::u16string name = PathText(entry.filename());
        TileImageKind kind = GetTileImageKind(name);
        const NameNumbers numbers = ParseNameNumbers(name);
        // Names of another class are left out, since their numbers may mean something else at the
        // same position.
        if (IsHidden(entry) || kind == kTileNone || numbers.count != plan.classes[c] ||
            (!set.inSubfolders && std::filesystem::is_directory(entry)))
            continue;
        if (set.inSubfolders) {
            if (channel.kind != kTileNone && kind != channel.kind)
                return false;
            channel.kind = kind;
        } else if (channel.kind != kTileNone) {
            // All the frames of a folder are read as the first one that reads is.
            kind = channel.kind;
        } else if (listedKind == kTileNone) {
            listedKind = kind;
        }
        const std::u16string stored = set.inSubfolders ? channel.name + u"/" + name : name;
        // With 25 matching files, the 1st, 10th and 20th are kept.
        if (set.inSubfolders && (++counted == 1 || counted % 10 == 0))
            channel.sampleFiles.push_back(stored);
        if (CompareHeader(set, channel, entry, kind))
            channel.kind = kind;
        // With a start number of 5, a file numbered 12 goes to frame 7. When two files carry the
        // same number, the one listed later takes the frame.
        const std::int64_t index =
            std::int64_t(numbers.values[plan.numberPosition]) - plan.startNumber;
        if (index >= 0 && index < set.framesPerChannel) {
            channel.fileNames[index] = stored;
            // The channels share one list of Z numbers, so a later channel overwrites the value of
            // an earlier one.
            if (plan.zPosition >= 0)
                zNumbers[index] = numbers.values[plan.zPosition];
        }
    }
    if (channel.kind == kTileNone)
        channel.kind = listedKind;
    return true;
}

void SetZPositions(FolderSet& set, const std::vector<std::int32_t>& zNumbers)
{
    for (const std::int32_t number : zNumbers)
        set.zPositions.push_back(number / 1000.0);
    // The list must not be empty here, which the caller's frame count ensures. Frames without a
    // file take part with their 0, so `zMin` can be 0 through a gap alone.
    const auto [least, most] = std::ranges::minmax(set.zPositions);
    set.zMin = least;
    set.zMax = most;
}

} // namespace

std::optional<FolderSet> ReadFolderSet(const std::filesystem::path& folder, bool readFiles)
{
    Require(std::filesystem::is_directory(folder), kCorruptSetHeader, "The path is no folder.");
    // A trailing separator would leave the folder without a name.
    const std::filesystem::path path = folder.has_filename() ? folder : folder.parent_path();
    std::optional<FolderPlan> plan = PlanFolderSet(path);
    if (!plan || plan->set.framesPerChannel <= 1)
        return std::nullopt;
    // Without the files, the set has its channels and frame count, but no file names, frame header
    // or Z positions.
    if (!readFiles)
        return std::move(plan->set);
    std::vector<std::int32_t> zNumbers(std::size_t(plan->set.framesPerChannel), 0);
    for (std::size_t c = 0; c < plan->set.channels.size(); ++c) {
        if (!ReadChannel(*plan, c, zNumbers))
            return std::nullopt;
    }
    if (plan->zPosition >= 0 && plan->set.framesPerChannel > 2)
        SetZPositions(plan->set, zNumbers);
    return std::move(plan->set);
}

} // namespace hx::tifset
