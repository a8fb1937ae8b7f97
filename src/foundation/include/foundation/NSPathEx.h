#pragma once
// The application's working folders under the caches folder.

#include <string>

class NSPathEx {
 public:
  // The base folder: <home>/Library/Caches, computed on every call.
  static std::string DocPath();

  // Folders under the base folder, each ending in "/". The folder is created
  // when it does not exist (the folder itself, not its parents); a failure to
  // create it is not reported and the path is returned all the same.
  static std::string draftImagePath();       // pictures of drafts
  static std::string draftVideoPath();       // videos of drafts
  static std::string tempVideoPath();        // videos being recorded or converted
  static std::string privateMsgImagePath();  // pictures of private messages
  static std::string privateMsgAudioPath();  // audio of private messages

  // Creates the folder (not its parents) when nothing exists at the path.
  static void CreatePathIfNeeded(const std::string& path);

  // Moves "draftImage" and then "draftVideo" from the documents folder to the
  // caches folder, each only when it exists there as a folder. When the
  // destination already holds files, the entries are moved one by one and an
  // entry whose name is taken in the destination stays where it is. Returns
  // whether the last move attempted succeeded completely (false when none was
  // attempted). Called once when the local store is set up.
  static bool dataMigration();
};
