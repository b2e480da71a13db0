// The export view has no work of its own: its panel shows the template alone.
export const exportView = Object.freeze({ id: 'export', placeholder: true, init() {}, shown() {}, hidden() {} });
