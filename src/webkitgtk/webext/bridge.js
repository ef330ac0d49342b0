// The page's end of the bridge, run in every frame before any of the page's own scripts.
// `send` is the native sender; the caller's address is added on the native side.
(function (send) {
    'use strict';

    const DRAG_REGION_ATTRIBUTE = 'data-velmo-drag-region';
    const PromiseType = Promise;
    const parse = JSON.parse;
    const stringify = JSON.stringify;
    const freeze = Object.freeze;
    const defineProperty = Object.defineProperty;

    function call(kind, name, args) {
        return new PromiseType(function (resolve, reject) {
            let json;
            try {
                json = stringify(args === undefined || args === null ? {} : args);
            } catch (error) {
                reject(String(error));
                return;
            }
            send(kind, String(name), json === undefined ? '{}' : json, function (ok, text) {
                const value = parse(text);
                if (ok) resolve(value);
                else reject(value);
            });
        });
    }

    function windowOperation(name) {
        return function () {
            return call('window', name, {});
        };
    }

    const bridge = freeze({
        invoke: function (command, args) {
            return call('invoke', command, args);
        },
        startDragging: windowOperation('startDragging'),
        minimize: windowOperation('minimize'),
        toggleMaximize: windowOperation('toggleMaximize'),
        isMaximized: windowOperation('isMaximized'),
        close: windowOperation('close'),
    });
    defineProperty(window, '__velmo', { value: bridge, writable: false, enumerable: false, configurable: false });

    function ignore() {}

    // Only the element that carries the attribute is a drag region, not its children, so
    // that buttons inside a title bar keep working.
    window.addEventListener('mousedown', function (event) {
        const target = event.target;
        if (event.button !== 0 || !target || typeof target.hasAttribute !== 'function') return;
        if (!target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return;
        event.preventDefault();
        const operation = event.detail === 2 ? 'toggleMaximizeByDrag' : event.detail === 1 ? 'startDragging' : null;
        if (operation !== null) call('window', operation, {}).catch(ignore);
    }, true);
})
