// Registers the archive's storage and catalogue functions with the player's
// recorder (media/player/recording_env.h): the FIFO policy flag, the recording
// root, the managed folder, segment naming and publishing, and the catalogue write.
// The recording settings (folder, size, time, file naming) stay as registered.
#pragma once

// Call once at start-up, after the settings store is set up.
void archive_register_recording_env();
