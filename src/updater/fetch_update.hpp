#pragma once

#include "state/app.hpp"

namespace velmo {

// Downloads the update's archive and checks its signature: the step that the start-up
// task and the later checks share. The observer sees each chunk as it arrives.
Result<VerifiedArchive> fetch_verified_archive(App& app, const UpdateInfo& update, const ChunkObserver& observer);

}  // namespace velmo
