#pragma once

#include "platform/base/library_folder.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace hx::test {

/// The client as the build installs it beside the libraries.
inline std::filesystem::path HxProgram()
{
    return LibraryFolder().parent_path() / "bin" / "hx";
}

inline ProgramResult Hx(std::vector<std::string> arguments)
{
    return RunProgram(HxProgram(), std::move(arguments));
}

/// What a command printed that has to succeed.
inline std::string Output(std::vector<std::string> arguments)
{
    const ProgramResult result = Hx(std::move(arguments));
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return result.output;
}

/// The header of the CSV table that a command printed.
inline std::string CsvHeader(const std::string& csv)
{
    return csv.substr(0, csv.find('\n'));
}

/// The rows of the CSV table that a command printed, after its header, each split at its commas.
inline std::vector<std::vector<double>> CsvRows(const std::string& csv)
{
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(std::stod(field));
        rows.push_back(row);
    }
    return rows;
}

} // namespace hx::test
