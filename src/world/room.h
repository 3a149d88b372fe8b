#pragma once
// A room: the resource read from the game data, and the live copy the game plays in. The live
// copy owns its instances (active and deactivated lists) and keeps per-object lists that the main
// loop iterates. Instances are held by unique_ptr so their addresses stay put while lists grow.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/instance.h"

namespace brindle {

class CStream;
struct Game;

struct CBack {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    double x = 0;
    double y = 0;
    bool htiled = true;
    bool vtiled = true;
    double hspeed = 0;
    double vspeed = 0;
    double xscale = 1;
    double yscale = 1;
    int32_t blend = 0xFFFFFF;
    double alpha = 1;
};

struct CView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    double angle = 0;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t index = -1;
};

struct RTile {
    double x = 0;
    double y = 0;
    int32_t index = -1;
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    double depth = 0;
    int32_t id = 0;
    double xscale = 1;
    double yscale = 1;
    int32_t blend = 0xFFFFFF;
    double alpha = 1;
    bool visible = true;
};

constexpr int32_t kRoomLayers = 8;

class CRoom {
public:
    CRoom() = default;
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    std::string r_caption;
    int32_t r_speed = 30;
    int32_t r_width = 640;
    int32_t r_height = 480;
    bool r_persistent = false;
    int32_t r_color = 0xC0C0C0;
    bool r_showcolor = true;
    std::array<CBack, kRoomLayers> r_background{};
    bool r_enableviews = false;
    bool r_clearViewBackground = true;
    std::array<CView, kRoomLayers> r_view{};
    std::string r_code;
    std::vector<std::unique_ptr<CInstance>> r_instance;
    std::vector<std::unique_ptr<CInstance>> r_instance_deact;
    std::vector<RTile> r_tile;
    int32_t r_lasttile = -1;

    int32_t Number() const { return static_cast<int32_t>(r_instance.size()); }
    int32_t Number_Deact() const { return static_cast<int32_t>(r_instance_deact.size()); }
    int32_t TileNumber() const { return static_cast<int32_t>(r_tile.size()); }
    CInstance* Instance(int32_t i) const {
        return (i >= 0 && i < Number()) ? r_instance[static_cast<size_t>(i)].get() : nullptr;
    }

    // Defaults everywhere; frees the instances and tiles.
    void Clear();
    // Deep copy: fresh instances filled with Assign, tiles copied, per-object lists rebuilt.
    void Assign(const CRoom& src, Game* game);
    // Reading of the game-data and saved-game records lives with the record readers.
    bool LoadFromStream(CStream& str);
    bool LoadGameFromStream(CStream& str);
    void SaveGameToStream(CStream& str) const;

    // Appends a new instance with a fresh id (the counter takes it); not yet created events-wise.
    CInstance* AddInstance(Game& game, double x, double y, int32_t objectind);
    // Places an instance from the room record with its stored id (no counter change).
    CInstance* AddStoredInstance(Game& game, double x, double y, int32_t objectind, int32_t id);
    void ClearInstances();

    int32_t Obj_Number(int32_t objind) const;
    CInstance* Obj_Instance(int32_t objind, int32_t numb) const;
    int32_t Obj_Number_Recursive(int32_t objind) const;
    CInstance* Obj_Instance_Recursive(int32_t objind, int32_t numb) const;
    // Rebuilds the per-object lists from the active list (order kept).
    void RebuildObjectLists(const Game& game);

    void SortInstances();
    void RemoveMarked(const Game& game);
    void UpdateActive(const Game& game);
    void ScrollBackground();

    // Tiles; positions are indices into r_tile.
    int32_t AddTile(Game& game, const RTile& val);
    void ClearTiles();
    int32_t FindTile(int32_t id);
    int32_t FindTileAt(double x, double y, bool foreground);
    void DeleteTilesAt(double x, double y, bool foreground);
    void DeleteTile(int32_t ind);
    void SortTiles();
    void HideTilesDepth(double depth);
    void ShowTilesDepth(double depth);
    void DeleteTilesDepth(double depth);
    void ShiftTilesDepth(double depth, double x, double y);
    int32_t FindTileAtDepth(double depth, double x, double y);
    void DeleteTilesAtDepth(double depth, double x, double y);
    void ChangeTilesDepth(double olddepth, double newdepth);

private:
    void AppendToObjectLists(const Game& game, CInstance* inst);
    std::vector<std::vector<CInstance*>> r_obj_instance;
    std::vector<std::vector<CInstance*>> r_obj_instance_recursive;
};

}  // namespace brindle
