// The chooser: the screen of every game state but PLAYING. Zoomed out it is
// the map of levels (a framed picture per level, arcs between connected
// levels, a medal per finished level); zoomed in it is one level with a
// small preview of each of its boards, board frames, board arcs and board
// medals. It takes the pointer and the escape key, shows the level's text
// and a board's high-score box, runs the zooms between map, level and board
// and with them the Game's state changes, and takes in the completion
// entries of the boards played (merged into the records and saved).
//
// World units: the map spans (0, 0) to (M, M), M the level data's map size;
// a level is a square at its position with its size; a board is 15 by 15
// units at the level's position plus the board's position in the level.
// The GUI of the map works in map units, the GUI of a level in units of the
// level with its origin at the level's corner.
//
// chooser_scene.cpp builds the scene from the level data and the records;
// chooser.cpp is what happens every frame. Main thread only.
#pragma once

#include <map>
#include <string>

#include <boost/function.hpp>

#include "engine/cpp/engine_util/input_multiplexer.h"
#include "engine/cpp/engine_util/simple_gui.h"
#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/camera.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/entity.h"
#include "game/cpp/io/level_data.h"
#include "game/cpp/media/dialog.h"
#include "game/cpp/media/media_util.h"
#include "tlib0/cpp/iobject.h"
#include "tlib0/cpp/win32/win32_thread.h"

namespace tovak::vantrel {

using engine::input_multiplexer::Listener;
using engine::simple_gui::ButtonBehavior;
using engine::simple_gui::Component;
using engine::simple_gui::GuiRoot;

// The texture extent of the map background, the level grass and the board
// floor: 600 / 128.
constexpr float MAP_TEXTURE_REPEAT = 4.6875f;

// A frame of eight quads around the square [position, position + size]
// whose border is scale / 60 wide, over the chooser's frame picture; the
// caller sets the shader.
ref<ISimple3DPrimitive> makeFramePrimitive(const geom::float2& position, float size, float scale);
// The index buffer every chooser frame shares, kept in the media catalogue;
// made on the first call.
void makeFrameIndexBuffer();
// A band of width between two points: two triangles, texture coordinates 0.
MeshData makeArcMesh(const geom::float2& from, const geom::float2& to, float width);
// The board's cells drawn small at its place on the map: dirt, floor and
// the piece pictures, into one mesh per shader.
void addBoardPreview(MeshBatches& meshes, const Board& board);

class Chooser : public SimpleIObject {
public:
    typedef boost::function<void(CompletionData)> CompletionDataObserver;

    // A zoom lasts one second; a dismissed dialog fades for half of one.
    static constexpr float ZOOM_TIME = 1.0f;
    static constexpr float DIALOG_FADE_TIME = 0.5f;

    Chooser();
    ~Chooser() override;

    // The video root, its scene root and its camera; once.
    void initScene();
    // Rebuilds the whole scene and every button from the level data and
    // the records.
    void reset(const ref<LevelData>& levelData, const CompletionData& completion, const CompletionData& gold);

    // --- Every frame (chooser.cpp).
    void update();
    // A step back: from a level to the map, or from a board to its level.
    void back();
    void onHoverEnter(Component* component);
    void onHoverLeave(Component* component);
    void onClick(Component* component);
    // Merges a board's result, tells the observers, saves the records and
    // refreshes arcs, medals and frames.
    void addCompletionEntry(const BoardCompletionEntry& entry);
    void updateCamera();

    // --- Scene (chooser_scene.cpp).
    void buildBoardArcs();
    void buildLevelArcs();
    void buildBoardMedals();
    void buildLevelMedals();
    void updateBoardMedals();
    void updateLevelMedals();
    // Drops the level GUIs' queued pointer events and sets every frame's
    // shader by the state of its level or board.
    void updateFrames();
    void updateLevelFrames();

    // The transforms of the GUI listeners: pointer values to view units.
    void pointerToViewX(engine::input::InputEvent* event);
    void pointerToViewY(engine::input::InputEvent* event);

    ref<engine::video::ISimple3DVideoRoot> getVideoRoot() const { return mVideoRoot; }
    const ref<Board>& getCurrentBoard() const { return mCurrentBoard; }
    const ref<Level>& getCurrentLevel() const { return mCurrentLevel; }
    const ref<LevelData>& getLevelData() const { return mLevelData; }
    const CompletionData& getCompletionData() const { return mCompletionData; }
    const CompletionData& getGoldCompletionData() const { return mGoldCompletionData; }

    // ===== Data (public: the Game and the tests read it).
    float mZoomStartTime;
    ref<Level> mCurrentLevel;
    ref<Board> mCurrentBoard;
    ref<LevelData> mLevelData;
    CompletionData mCompletionData;
    CompletionData mGoldCompletionData;
    ref<Dialog> mDialog;
    float mDialogFadeStart;
    ref<Listener> mDismissListener;
    ref<engine::video::ISimple3DVideoRoot> mVideoRoot;
    ref<EntityGroup> mRootGroup;
    ref<EntityGroup> mMapGroup;
    ref<engine::video::Camera> mCamera;
    ref<GuiRoot> mMapGui;
    ref<EntityGroup> mLevelArcGroup;

    std::map<ref<Level>, ref<EntityGroup>> mLevelGroups;
    std::map<ref<Level>, ref<EntityGroup>> mBoardArcGroups;
    std::map<ref<Level>, ref<Component>> mLevelButtons;
    std::map<ref<Level>, ref<ButtonBehavior>> mLevelButtonBehaviors;
    std::map<ref<Level>, ref<ISimple3DPrimitive>> mLevelFrames;
    std::map<ref<Level>, ref<ISimple3DPrimitive>> mLevelPictures;
    std::map<ref<Level>, ref<ISimple3DPrimitive>> mLevelMedals;
    std::map<ref<Level>, ref<ShaderParameter>> mLevelPictureColours;
    std::map<ref<Level>, ref<GuiRoot>> mLevelGuis;
    std::map<ref<Level>, ref<Component>> mLevelMedalButtons;
    std::map<ref<Level>, ref<ButtonBehavior>> mLevelMedalButtonBehaviors;

    std::map<ref<Board>, ref<ISimple3DPrimitive>> mBoardFrames;
    std::map<ref<Board>, ref<ISimple3DPrimitive>> mBoardMedals;
    std::map<ref<Board>, ref<Component>> mBoardButtons;
    std::map<ref<Board>, ref<ButtonBehavior>> mBoardButtonBehaviors;
    std::map<ref<Board>, ref<Component>> mBoardMedalButtons;
    std::map<ref<Board>, ref<ButtonBehavior>> mBoardMedalButtonBehaviors;

    observer::ObserverManager<CompletionDataObserver> mCompletionDataObservers;
    ref<Listener> mEscapeListener;

    bool mLevelJustCompleted;
    bool mAutoZoom;
    bool mIgnoreKeyboard;
    bool mShowDescriptions;
    bool mModal;
    bool mMute;

private:
    // The GUI root of a level or of the map, with the three pointer
    // listeners and their transforms.
    ref<GuiRoot> makeGui(const geom::float2& size);
    ref<ButtonBehavior> makeButton(const ref<Component>& component);
    // The frame shader of a level or a board by its state.
    ref<IndirectShader> frameShader(bool completed, bool available) const;
    // The size of the view: the current level's outside the map.
    float viewSize() const;
    bool isDialogShown() const;
    void takeDialogOutOfLevel();
    void playSound(int mediaSound) const;
    float now() const;
};

}  // namespace tovak::vantrel
