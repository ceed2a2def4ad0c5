// Form files: a component tree and its published properties saved as text and loaded back.
//
//     object Report1: TKPReport
//       Title = 'Sales ''2024'''#13#10'Europe'
//       Options = [poA, poB]
//       Font.Name = 'Arial'
//       DataSource = DataSource1
//       Picture.Data = {
//         0A1B2C...}
//       Lines.Strings = (
//         'first'
//         'second')
//       object Band1: TKPBand
//       end
//     end
//
// Every component of a form file is owned by the root (the outer object), and names are unique
// within it; nesting is parenthood: an object is written inside its parent (what the parent's
// GetChildren gives: a windowed control's controls owned by the root, the root's own components
// without a parent) and placed there with SetParentComponent when read. References are plain names
// within the root ("FocusControl = Label1", whichever branch Label1 is in); a component outside the
// root is named by its path of owners ("Form2.DataSource1"). Events are written as the names of
// their handlers ("OnClick = Button1Click", for handlers that carry one: TNamedHandler) and read
// through the host's resolver. Properties equal to their default or not stored are left out; a
// class adds names of its own through TPersistent::DefineProperties with a TFiler. Reading parses
// the whole text first, then creates the tree, resolves component references once every
// component exists, and calls Loaded on every component read. Errors name the line ("Line 7:
// ..."); a failed read frees every component it created.
#pragma once

#include "Classes.h"
#include "TypInfo.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

enum class TValueType {
    vaNull,
    vaList,
    vaInteger,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaNil
};

namespace streaming_detail {
struct FormValue;
class Loader;
class Saver;
} // namespace streaming_detail

class TFiler {
public:
    using TReaderProc = std::function<void(TReader &)>;
    using TWriterProc = std::function<void(TWriter &)>;
    using TStreamProc = std::function<void(TStream &)>;

    virtual ~TFiler() = default;
    // A value saved under Name: written by WriteData when HasData, read by ReadData.
    virtual void DefineProperty(const std::string &Name, TReaderProc ReadData, TWriterProc WriteData,
                                bool HasData) = 0;
    // Bytes saved under Name as hexadecimal.
    virtual void DefineBinaryProperty(const std::string &Name, TStreamProc ReadData, TStreamProc WriteData,
                                      bool HasData) = 0;
    TComponent *Root() const { return FRoot; }

protected:
    TComponent *FRoot = nullptr;
};

// Reads one value of a defined property (DefineProperty's ReadData). Asking for a kind the
// value is not raises EReadError.
class TReader : public TFiler {
public:
    ~TReader() override;
    void DefineProperty(const std::string &Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string &Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;

    TValueType NextValue() const;
    int ReadInteger();
    int64_t ReadInt64();
    double ReadFloat(); // integers too
    std::string ReadString();
    bool ReadBoolean();
    std::string ReadIdent();
    TVariant ReadVariant();
    void ReadListBegin();
    bool EndOfList() const;
    void ReadListEnd();
    TComponent *Owner() const { return FOwner; }

private:
    friend class streaming_detail::Loader;
    TReader() = default;
    const streaming_detail::FormValue &Next(const char *what) const;
    void Advance();

    struct Cursor {
        const streaming_detail::FormValue *List; // nullptr: the property's single value
        size_t Index;
    };
    TComponent *FOwner = nullptr;
    std::string FPropName; // the defined name being looked for
    const streaming_detail::FormValue *FValue = nullptr;
    bool FFound = false;
    bool FSingleRead = false;
    std::vector<Cursor> FStack;
};

// Writes one value of a defined property (DefineProperty's WriteData).
class TWriter : public TFiler {
public:
    ~TWriter() override;
    void DefineProperty(const std::string &Name, TReaderProc ReadData, TWriterProc WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string &Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override;

    void WriteInteger(int64_t value);
    void WriteFloat(double value);
    void WriteString(const std::string &value);
    void WriteBoolean(bool value);
    void WriteIdent(const std::string &value);
    void WriteVariant(const TVariant &value);
    void WriteListBegin();
    void WriteListEnd();

private:
    friend class streaming_detail::Saver;
    TWriter();
    void Put(streaming_detail::FormValue value);

    streaming_detail::Saver *FSaver = nullptr;
    std::string FPrefix; // "Font." for a sub-object's names
    int FIndent = 0;
    std::unique_ptr<streaming_detail::FormValue> FTop; // list being built for the current property
    std::vector<streaming_detail::FormValue *> FOpen;
};

// A floating-point field saved under Name, written only when it differs from Default.
void DefineFloatProperty(TFiler &Filer, const std::string &Name, double &Field, double Default);

struct TFormReadOptions {
    // Resolves a reference the tree itself does not hold (a component on the host's form, saved
    // as "Form1.DataSource1"); nullptr from it, or no resolver, makes the reference an error.
    std::function<TComponent *(const std::string &path)> FindComponent;
    // Resolves the handler named in an event line to the callable to assign: a std::function of
    // the event's type (Event.HandlerType) in a std::any. An empty std::any, or no resolver, makes
    // the line an error naming the handler; a callable of another type is one too.
    std::function<std::any(const std::string &HandlerName, const TPropInfo &Event)> FindHandler;
};

// Saves root and the components below it. Raises EWriteError for a value a form file cannot hold
// (a non-finite number, a variant array) and for a class that is not registered.
void WriteComponentToText(TComponent *root, TStream &stream);
std::string ComponentToText(TComponent *root);

// Loads a tree from stream's position. With root, the file's outer object is read into root
// (whose class must be the file's class or derive from it) and its nested objects are created;
// without, the outer component is created owned by owner and returned. Raises EReadError for bad
// input and EClassNotFound for an unregistered class, both naming the line.
TComponent *ReadComponentFromText(TStream &stream, TComponent *owner, TComponent *root = nullptr,
                                  const TFormReadOptions &options = {});
TComponent *TextToComponent(const std::string &text, TComponent *owner, TComponent *root = nullptr,
                            const TFormReadOptions &options = {});

} // namespace kp
