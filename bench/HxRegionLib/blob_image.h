#pragma once

#include "platform/base/numeric.h"

#include <opencv2/imgproc.hpp>

#include <random>

namespace hx::bench {

/// An 8-bit mask 12,800 pixels wide with an ellipse in each cell of a grid; every fourth has a
/// hole. With 100,000 of them it is square.
inline cv::Mat BlobImage(int count, unsigned seed = 1)
{
    constexpr int kCell = 40;
    constexpr int kSide = 12'800;
    constexpr int kCellsPerSide = kSide / kCell;
    constexpr int kBlobsInSquare = 100'000;

    cv::setNumThreads(1);
    const int height =
        std::max(DivideRoundingUp(count, kCellsPerSide) * kCell, count * kSide / kBlobsInSquare);
    cv::Mat image(height, kSide, CV_8U, 0.0);
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution(low, high)(random);
    };
    for (int i = 0; i < count; ++i) {
        const cv::Point centre(i % kCellsPerSide * kCell + between(17, 22),
                               i / kCellsPerSide * kCell + between(17, 22));
        const cv::Size axes{between(6, 15), between(6, 15)};
        cv::ellipse(image, centre, axes, between(0, 179), 0, 360, 255, cv::FILLED);
        if (i % 4 == 0)
            cv::circle(image, centre, 3, 0, cv::FILLED);
    }
    return image;
}

} // namespace hx::bench
