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
#include "world/records/room_records.h"

namespace brindle {

struct Game;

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
    std::array<CView, kRoomViews> r_view{};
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
    // A first visit: the live copy is made from the room resource; placed instances keep the
    // ids stored with them.
    void AssignRecord(const CRoomRecord& rec, Game& game);
    // The saved-game record of a live room.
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
