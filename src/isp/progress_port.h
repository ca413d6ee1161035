// @brief ProgressPort: the window's progress bar as the update run sees it.
#pragma once

namespace fu {

/// Where a run puts the bar, step by step, on the bar's 0..550 scale (the design's
/// ProgressBarMaximum). The one table of the run's positions: the run sets them, the command
/// line's text bar reads them (ProgressAfterWriting).
namespace progress_at {
inline constexpr int BootloaderOpened = 1;
inline constexpr int FirstSync = 2;
inline constexpr int SecondSync = 3;
inline constexpr int VersionRead = 4;
inline constexpr int DeviceIdRead = 5;
inline constexpr int ConfigRead = 6;
inline constexpr int ConfigKept = 7;
inline constexpr int BeforeFlashSize = 8;
inline constexpr int FlashSizeSent = 9;       // versions below 35 only
inline constexpr int FlashSizeAnswered = 10;  // versions below 35 only
inline constexpr int Connected = 11;
inline constexpr int LoadingImage = 13;
inline constexpr int ImageLoaded = 14;
inline constexpr int Identified = 15;
inline constexpr int WriteSync = 16;
inline constexpr int FirstChunkSent = 17;
inline constexpr int FirstChunkAnswered = 18;
/// Each continuation chunk adds one, up to this; the end command adds one more.
inline constexpr int TransferCap = 539;
}  // namespace progress_at

/// Positions are absolute, on the bar's 0..550 scale.
class ProgressPort {
  public:
    virtual ~ProgressPort() = default;
    virtual int Position() const = 0;
    virtual void SetPosition(int position) = 0;
};

}  // namespace fu
