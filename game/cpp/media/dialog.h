// Framed boxes drawn over the board, the level map and the menu: a text box
// and the board's result box with its high-score table. Each is an entity
// group the owner puts into its scene, faded with setAlpha.
#pragma once

#include <string>

#include "engine/cpp/engine_util/simple_gui.h"
#include "engine/cpp/geom/matrix.h"
#include "engine/cpp/video/display.h"
#include "engine/cpp/video/entity.h"
#include "engine/cpp/video/shader.h"
#include "game/cpp/io/level_data.h"
#include "tlib0/cpp/iobject.h"

namespace tovak::vantrel {

using engine::simple_gui::TextPrimitive;

struct Dialog : public SimpleIObject {
    Dialog();
    ~Dialog() override;

    // Sets the alpha of the box's colours.
    virtual void setAlpha(float alpha) = 0;

    ref<engine::video::EntityGroup> mGroup;
};

struct TextDialog : public Dialog {
    // The text's two-character sequences backslash-n become line breaks and
    // "&#146;" an apostrophe.
    TextDialog(const geom::tuple<float, 2>& position, const geom::tuple<float, 2>& sizeInPixels, float scale,
               const std::string& text, int orderBase);
    ~TextDialog() override;

    void setAlpha(float alpha) override;

    ref<engine::video::ISimple3DPrimitive> mFrame;
    ref<TextPrimitive> mText;
    ref<engine::video::shader::ShaderParameter> mFrameColour;
    ref<engine::video::shader::ShaderParameter> mTextColour;
};

struct BoardCompletionStatusDialog : public Dialog {
    static constexpr int WIDTH = 275;
    static constexpr int HEIGHT = 232;
    static constexpr int ROWS = 7;
    static constexpr int CELLS = 3 + 3 * ROWS;

    // The best seven results of the board among the records, with the move
    // count that earns the gold medal.
    BoardCompletionStatusDialog(const geom::tuple<float, 2>& position, float scale, const CompletionData& records,
                                const Board& board, int orderBase);
    ~BoardCompletionStatusDialog() override;

    void setAlpha(float alpha) override;

    // The name cell of result row r (0 to 6).
    static int nameCell(int row) { return 3 + 3 * row; }

    ref<engine::video::ISimple3DPrimitive> mFrame;
    ref<TextPrimitive> mGoldText;
    ref<engine::video::shader::ShaderParameter> mFrameColour;
    ref<engine::video::shader::ShaderParameter> mTextColour;
    // Heading cells 0 to 2, then name, moves and time of each row; cells
    // of rows without a result stay empty.
    ref<TextPrimitive> mCells[CELLS];
    ref<TextPrimitive> mTitle;
};

// The text a TextDialog shows for the given source text.
std::string prepareDialogText(const std::string& text);

}  // namespace tovak::vantrel
