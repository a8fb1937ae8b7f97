#pragma once
// Told whether a music session is available (the answer to a session check).

class MCheckSession {
 public:
  virtual ~MCheckSession() = default;
  virtual void sessionResponseCallBack(bool available) = 0;
};
