export default {
  hardware: 'Hardver',
  software: 'Softver',
  uptime: 'Vreme rada',
  wan: 'WAN',
  public: 'Javna',
};
