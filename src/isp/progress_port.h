// @brief ProgressPort: the window's progress bar as the update run sees it.
#pragma once

namespace fu {

/// Positions are absolute, on the bar's 0..550 scale.
class ProgressPort {
  public:
    virtual ~ProgressPort() = default;
    virtual int Position() const = 0;
    virtual void SetPosition(int position) = 0;
};

}  // namespace fu
