// The two videos damaged in the ways a file on a lab PC gets damaged, and worse: cut short,
// ranges overwritten, bits flipped, headers of random bytes. Drawn from a fixed seed, so that a
// case that fails comes back the same.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <random>
#include <vector>

struct DamagedVideo {
    QString name;  // what was done to which video, to name a case that fails
    QByteArray bytes;
};

inline std::vector<DamagedVideo> DamagedVideos(const QByteArray& video, const QString& videoName, int perKind) {
    std::mt19937 random(20270105u + static_cast<unsigned>(video.size()));
    const auto below = [&](qsizetype n) {
        return std::uniform_int_distribution<qsizetype>(0, std::max<qsizetype>(0, n - 1))(random);
    };
    const auto byte = [&] { return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random)); };
    const qsizetype size = video.size();
    std::vector<DamagedVideo> cases;
    for (int i = 0; i < perKind; ++i) {
        // Cut: the header alone and less (the first kilobytes), then anywhere in the data.
        const qsizetype cut = i < perKind / 3 ? below(6000) : below(size);
        cases.push_back({QString("%1 cut to %2 bytes").arg(videoName).arg(cut), video.left(cut)});

        QByteArray overwritten = video;
        const qsizetype at = i < perKind / 3 ? below(6000) : below(size);
        const qsizetype length = std::min<qsizetype>(size - at, 1 + below(4096));
        for (qsizetype k = 0; k < length; ++k) overwritten[at + k] = byte();
        cases.push_back(
            {QString("%1 with %2 bytes at %3 overwritten").arg(videoName).arg(length).arg(at), overwritten});

        QByteArray flipped = video;
        const int flips = 1 + static_cast<int>(below(64));
        for (int k = 0; k < flips; ++k) flipped[below(size)] ^= static_cast<char>(1 << below(8));
        cases.push_back({QString("%1 with %2 bits flipped (case %3)").arg(videoName).arg(flips).arg(i), flipped});

        // A random header behind the ASF header's own identifier, so that the demuxer reads on
        // into it: sizes, counts, stream properties, frame rates and time bases of any value.
        if (i % 2 == 0) {
            QByteArray header = video;
            const qsizetype end = std::min<qsizetype>(size, 16 + below(6000));
            for (qsizetype k = 16; k < end; ++k) header[k] = byte();
            cases.push_back({QString("%1 with random header bytes 16 to %2").arg(videoName).arg(end), header});
        }
    }
    return cases;
}
