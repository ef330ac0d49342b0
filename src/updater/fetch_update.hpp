#pragma once

#include <filesystem>
#include <string_view>

#include "base/translate.hpp"
#include "state/app.hpp"

namespace velmo {

inline constexpr std::string_view NO_DOWNLOAD_FOLDER = N_("There is no cache folder to download the update into");

// Where archives are downloaded to: a folder of the client's cache readable by the user alone.
inline constexpr std::string_view DOWNLOAD_FOLDER = "updates";

// Downloads the update's archive and checks its signature: the step that the start-up
// task and the later checks share. The observer sees each chunk as it arrives.
Result<VerifiedArchive> fetch_verified_archive(App& app, const UpdateInfo& update, const ChunkObserver& observer);

}  // namespace velmo
