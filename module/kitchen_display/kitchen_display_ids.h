#pragma once
// Control ids and results of the kitchen display's screens.
namespace mesora::kitchen_ids {

inline constexpr int kScreenTemplate = 31872;
inline constexpr int kOptionsTemplate = 31871;
inline constexpr int kTerminalTemplate = 31870;
inline constexpr int kMessageTemplate = 31873;
inline constexpr int kArchiveTemplate = 31942;

inline constexpr int kTileBar = 16652;     // 16652-16660
inline constexpr int kTileList = 16642;    // 16642-16650
inline constexpr int kTileHeader = 22529;  // 22529-22537
inline constexpr int kTileScroll = 17665;  // two a tile, 17665-17682
inline constexpr int kMinusButton = 45;
inline constexpr int kPlusButton = 43;
inline constexpr int kInfoButton = 34048;
inline constexpr int kCodeLine = 16841;
inline constexpr int kClockButton = 17856;
inline constexpr int kArchiveButton = 16896;
inline constexpr int kConfigButton = 17408;
inline constexpr int kEndButton = 17409;
inline constexpr int kApplyViewCommand = 17476;
inline constexpr int kBackground = 26034;
inline constexpr int kArchiveItemList = 16741;

// The screen's results: 17 asks the kitchen run mode for a fresh program.
inline constexpr int kRestartResult = 17;
inline constexpr int kEndResult = 17409;

}  // namespace mesora::kitchen_ids
