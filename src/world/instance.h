#pragma once
// An instance: a live copy of an object in the current room. Position and motion fields keep
// direction/speed and hspeed/vspeed consistent through the setters below; write the plain fields
// directly only where no rule applies (the table in the comments of each setter says which).
#include <array>
#include <cstdint>
#include <string>

#include "script/variables.h"

namespace brindle {

struct Game;
struct CObject;
class CStream;

// Inclusive integer rectangle in room pixels.
struct BBox {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

constexpr int32_t kAlarmCount = 12;
// Owner and instance codes shared by the scripting language and the instance functions.
constexpr int32_t kSelf = -1;
constexpr int32_t kOther = -2;
constexpr int32_t kAll = -3;
constexpr int32_t kNoone = -4;
constexpr int32_t kFirstInstanceId = 100000;
// A box that is never near anything: the box of an instance without sprite and mask.
constexpr int32_t kNoBBox = -100000;

struct CInstance {
    CInstance() = default;
    CInstance(const CInstance&) = delete;
    CInstance& operator=(const CInstance&) = delete;

    // Sets the object first (sprite, mask, depth and flags come from it), then the position, the
    // id and every other default; the box is computed last.
    void Create(Game* game, double x, double y, int32_t id, int32_t objectind);
    // Copies every field, including id, marks and the variables' contents.
    void Assign(const CInstance& inst);

    // Saved-game record; loading sets every field directly and takes the box as stored.
    void SaveToStream(CStream& str) const;
    bool LoadFromStream(CStream& str);

    // Position changes only through here so that the box stays right.
    void SetPosition(double nx, double ny);
    void SetSpriteIndex(int32_t ind);
    void SetMaskIndex(int32_t ind);
    void SetObjectIndex(int32_t ind);
    void SetImageScaleX(double v);
    void SetImageScaleY(double v);
    void SetImageAngle(double v);
    void SetDirection(double v);
    void SetSpeed(double v);
    void SetHSpeed(double v);
    void SetVSpeed(double v);
    void SetPathPosition(double v);
    void SetPathPositionPrevious(double v);
    int32_t ImageNumber() const;

    void AddTo_Speed(double dir, double amount);
    // Friction then gravity, once per step.
    void Adapt_Speed();
    void ComputeBBox();

    // Alarm access with the out-of-range rule: reads give -1, writes are ignored.
    int32_t GetAlarm(int32_t i) const {
        return (i >= 0 && i < kAlarmCount) ? i_timer[static_cast<size_t>(i)] : -1;
    }
    void SetAlarm(int32_t i, int32_t v) {
        if (i >= 0 && i < kAlarmCount) i_timer[static_cast<size_t>(i)] = v;
    }

    Game* i_game = nullptr;  // the game this instance lives in (for object and sprite lookups)

    int32_t i_id = 0;
    int32_t i_spriteindex = -1;
    double i_imageindex = 0;
    double i_imagespeed = 1;
    double i_imagescalex = 1;
    double i_imagescaley = 1;
    double i_imageangle = 0;
    double i_imagealpha = 1;
    uint32_t i_imageblend = 0xFFFFFF;
    int32_t i_maskindex = -1;
    double i_depth = 0;
    double i_x = 0;
    double i_y = 0;
    double i_xstart = 0;
    double i_ystart = 0;
    double i_xprevious = 0;
    double i_yprevious = 0;
    double i_direction = 0;
    double i_speed = 0;
    double i_friction = 0;
    double i_gravitydir = 270;
    double i_gravity = 0;
    double i_hspeed = 0;
    double i_vspeed = 0;
    BBox i_bbox{kNoBBox, kNoBBox, kNoBBox, kNoBBox};
    bool i_visible = true;
    bool i_solid = false;
    bool i_persistent = false;
    int32_t i_objectindex = -1;
    CObject* i_object = nullptr;
    std::array<int32_t, kAlarmCount> i_timer{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool i_marked = false;
    bool i_deactivated = false;
    int32_t i_pathindex = -1;
    double i_pathposition = 0;
    double i_pathpositionprevious = 0;
    double i_pathspeed = 0;
    double i_pathscale = 1;
    double i_pathorientation = 0;
    int32_t i_pathend = 0;
    double i_pathxstart = 0;
    double i_pathystart = 0;
    int32_t i_timelineindex = -1;
    double i_timelineposition = 0;
    double i_timelinespeed = 1;
    bool i_timelinerunning = false;
    bool i_timelineloop = false;
    std::string i_initcode;
    CVariableList i_vars;  // the instance's own variables

    void DeriveDirectionAndSpeed();
    void DeriveSpeeds();
};

}  // namespace brindle
