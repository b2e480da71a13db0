export default {
  marker: {
    tunnelIn: 'Tunnel In',
    tunnelOut: 'Tunnel Out',
    obstruction: 'Obstruction',
    weather: 'Weather',
    speedChange: 'Speed Change',
    location: 'Location',
    note: 'Note',
    speedTest: 'Speed Test',
    outage: 'Outage',
    hardwareFault: 'Hardware Fault',
    sessionStart: 'Session Start',
  },
};
