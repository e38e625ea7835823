// What every control of a window description is besides its Qt widget.
#pragma once

class TForm;

// What a form tells each of its components once its description has been read.
class TComponent {
public:
    virtual ~TComponent() = default;
    // References to other components, stored by name, are resolved first ...
    virtual void ResolveReferences(TForm* /*owner*/) {}
    // ... then every component is told it is loaded.
    virtual void Loaded() {}
};
