export default {
  hardware: 'Hardver',
  software: 'Softver',
  uptime: 'Vrijeme rada',
  wan: 'WAN',
  public: 'Javna',
};
