#pragma once
// The emoticon keyboard's faces: 105 faces numbered 0 to 104, each with the
// text that stands for it in a message ("/" and the face's name).

class NRFaceTable {
 public:
  static constexpr int kFaceCount = 105;
  // Null outside 0 to 104.
  static const char* replaceText(int faceId);
};
